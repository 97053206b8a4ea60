// An in-memory image of 1 (grey) or 3 (red, green, blue) channels with 8- or
// 16-bit samples, rows packed without padding. Used for originals and tests.
#ifndef K240_COMPANIONS_RASTER_IMAGE_H
#define K240_COMPANIONS_RASTER_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

class RasterImage {
public:
    RasterImage() = default;
    RasterImage(int width, int height, int channels, bool deep);

    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }
    bool deep() const { return deep_; }   // 16-bit samples
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    // Sample scaled to 0..65535 (an 8-bit value v reads as v x 257).
    uint16_t sample16(int x, int y, int channel) const
    {
        const size_t i = (size_t(y) * size_t(width_) + size_t(x)) * size_t(channels_) + size_t(channel);
        return deep_ ? data16_[i] : uint16_t(data8_[i] * 257u);
    }
    void set8(int x, int y, int channel, uint8_t v)
    {
        data8_[(size_t(y) * size_t(width_) + size_t(x)) * size_t(channels_) + size_t(channel)] = v;
    }
    void set16(int x, int y, int channel, uint16_t v)
    {
        data16_[(size_t(y) * size_t(width_) + size_t(x)) * size_t(channels_) + size_t(channel)] = v;
    }
    const uint8_t* row8(int y) const { return data8_.data() + size_t(y) * size_t(width_) * size_t(channels_); }
    const uint16_t* row16(int y) const { return data16_.data() + size_t(y) * size_t(width_) * size_t(channels_); }
    uint8_t* row8(int y) { return data8_.data() + size_t(y) * size_t(width_) * size_t(channels_); }
    uint16_t* row16(int y) { return data16_.data() + size_t(y) * size_t(width_) * size_t(channels_); }

private:
    int width_ = 0;
    int height_ = 0;
    int channels_ = 0;
    bool deep_ = false;
    std::vector<uint8_t> data8_;
    std::vector<uint16_t> data16_;
};

// Grey value of a colour, the weights every companion uses.
inline uint8_t LumaOf(uint8_t r, uint8_t g, uint8_t b)
{
    return uint8_t((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

inline uint16_t Luma16Of(uint16_t r, uint16_t g, uint16_t b)
{
    return uint16_t((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

#endif
