// Byte stream interfaces: sequential streams, seekable storages and the mix-ins
// shared by decorators. Nothing here touches files; all data is caller memory.
// Failures show only in return values (-1, short counts, false).
#pragma once

#include <cstdint>

class StreamBase {};

class Ungettable {
public:
    virtual ~Ungettable() = default;
    // Steps back one byte; true when it did.
    virtual bool unget() = 0;
};

class Unputtable {
public:
    virtual ~Unputtable() = default;
    virtual bool unput() = 0;
};

class InputStream : public StreamBase, public Ungettable {
public:
    ~InputStream() override = default;
    virtual bool fail() = 0;
    virtual void close() {}
    // Next byte 0..255, or -1 when none is left.
    virtual int get() = 0;
    // Copies up to n bytes; returns the count (n <= 0 gives 0).
    virtual int read(void* dst, int n) = 0;
    virtual int skip(int n) = 0;
    bool unget() override { return false; }
};

class MovableInputStream : public InputStream {
public:
    int skip(int n) override { return move(n); }
    virtual int tell() = 0;
    // Moves by delta, clamped to the stream's bounds; returns the signed distance moved.
    virtual int move(int delta) = 0;
    bool unget() override { return move(-1) == -1; }
};

class InputStorage : public MovableInputStream {
public:
    virtual int size() = 0;
    virtual bool rewind() = 0;
    virtual bool seek_end() = 0;
    virtual int seek(int pos) {
        if (!rewind()) return tell();
        return move(pos);
    }
    virtual int seek_from_end(int pos) {
        if (!seek_end()) return tell() - size();
        return move(pos);
    }
    virtual bool at_end() { return size() == 0 || size() == tell(); }
};

class OutputStream : public StreamBase, public Unputtable {
public:
    ~OutputStream() override = default;
    virtual bool fail() = 0;
    virtual void close() {}
    // Stores one byte; returns it (0..255) or -1.
    virtual int put(int byte) = 0;
    virtual int write(const void* src, int n) = 0;
    // Advances without storing; the bytes passed keep their content.
    virtual int skip(int n) = 0;
    bool unput() override { return false; }
};

class OutputStorage : public OutputStream {
public:
    virtual int tell() = 0;
    // Extent written so far (highest position reached).
    virtual int size() = 0;
    virtual bool rewind() = 0;
    virtual bool seek_end() = 0;
    // Relative move clamped to 0 … size(); returns the distance moved.
    virtual int move(int delta) = 0;
    virtual int seek(int pos) {
        if (!rewind()) return tell();
        return move(pos);
    }
    virtual int seek_from_end(int pos) {
        if (!seek_end()) return tell() - size();
        return move(pos);
    }
    // A new input storage over the same bytes; the caller owns it.
    virtual InputStorage* make_input() = 0;
    bool unput() override { return move(-1) == -1; }
};

class Bufferable {
public:
    virtual ~Bufferable() = default;
    virtual int buffer_size() = 0;
    // Reallocates to n bytes keeping the buffered bytes; false when memory fails.
    virtual bool set_buffer_size(int n) = 0;
    // Output: write the buffered bytes out. Input: keep the unread bytes, refill the rest.
    virtual bool sync() = 0;
};

// Storages that readers and writers recognise by type as plain memory, which
// needs no buffer. The library creates no instance of them.
class MemoryInputStorage : public InputStorage {};
class MemoryOutputStorage : public OutputStorage {};
