// Colour spaces of raster samples: eleven process-wide instances compared by
// identity (two headers share a colour space exactly when their pointers match).
#pragma once

#include <cstdint>

class RstColorType {
public:
    virtual ~RstColorType() = default;
    virtual bool is_gray() const { return false; }
    virtual bool is_gray_reverse() const { return false; }
    virtual bool is_rgb() const { return false; }
    virtual bool is_cmy() const { return false; }
    virtual bool is_cmyk() const { return false; }
    virtual bool is_lab() const { return false; }
    virtual bool is_ycbcr() const { return false; }
    virtual bool is_hsl() const { return false; }
    virtual bool is_lstar() const { return false; }
    virtual int32_t channels() const { return 0; }

    // The "no colour type" instance: operations that need a colour space refuse it.
    static const RstColorType* instance();
};

class RstGrayColorType : public RstColorType {
public:
    bool is_gray() const override { return true; }
    int32_t channels() const override { return 1; }
    static const RstColorType* instance();
};

class RstGrayReverseColorType : public RstColorType {
public:
    bool is_gray_reverse() const override { return true; }
    int32_t channels() const override { return 1; }
    static const RstColorType* instance();
};

class RstRGBColorType : public RstColorType {
public:
    bool is_rgb() const override { return true; }
    int32_t channels() const override { return 3; }
    static const RstColorType* instance();
};

class RstCMYColorType : public RstColorType {
public:
    bool is_cmy() const override { return true; }
    int32_t channels() const override { return 3; }
    static const RstColorType* instance();
};

class RstCMYKColorType : public RstColorType {
public:
    bool is_cmyk() const override { return true; }
    int32_t channels() const override { return 4; }
    static const RstColorType* instance();
};

class RstLABColorType : public RstColorType {
public:
    bool is_lab() const override { return true; }
    int32_t channels() const override { return 3; }
    static const RstColorType* instance();
    // The encoding produced by the sRGB to ITU LAB conversion: a distinct
    // instance of the same class.
    static const RstColorType* itu_instance();
};

class RstYCbCrColorType : public RstColorType {
public:
    bool is_ycbcr() const override { return true; }
    int32_t channels() const override { return 3; }
    static const RstColorType* instance();
};

class RstHSLColorType : public RstColorType {
public:
    bool is_hsl() const override { return true; }
    int32_t channels() const override { return 3; }
    static const RstColorType* instance();
};

class RstLstarColorType : public RstGrayColorType {
public:
    bool is_lstar() const override { return true; }
    static const RstColorType* instance();
};
