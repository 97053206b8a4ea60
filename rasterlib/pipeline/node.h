// Pipeline nodes: the base classes of every source, process node and writer,
// their links, hold states and the end protocol that destroys a chain.
//
// Ownership rule relied on everywhere: creating a node over an upstream hands the
// upstream to the new node only when the creation succeeds. A chain is destroyed
// only by end() on its last node (or on the last node created successfully).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pipeline/header.h"

class RstRoot {
public:
    enum HoldState : int32_t { Free = 0, Held = 1, EndPending = 2, Released = 3 };
    enum HoldCommand : int32_t { Release = 0, Hold = 1, RequestEnd = 2, Abandon = 3 };

    RstRoot();
    RstRoot(const RstRoot&) = delete;
    RstRoot& operator=(const RstRoot&) = delete;

    // Slot order: get_header, end(caller), end(), destructor, initiate.
    virtual void get_header(RstHeader& out) = 0;
    virtual void end(RstRoot* caller);
    virtual void end() { end(this); }
    virtual ~RstRoot();
    virtual bool initiate() { return true; }

    // Hold command of the creation protocol (see RstCreationGuard).
    void hold(HoldCommand command);

    HoldState hold_state() const { return hold_state_; }
    int32_t hold_count() const { return hold_count_; }
    bool initiated() const { return initiated_; }
    void set_initiated() { initiated_ = true; }

    const std::vector<RstRoot*>& inputs() const { return inputs_; }
    const std::vector<RstRoot*>& outputs() const { return outputs_; }
    const std::vector<RstRoot*>& holders() const { return holders_; }
    const std::vector<RstRoot*>& held() const { return held_; }

    // Nodes constructed and not yet freed in this process (leak checks).
    static long live_count();

protected:
    // Links `upstream` as the next input: input and held list here, output and
    // holder list there. Throws std::bad_alloc before changing anything.
    void link_upstream(RstRoot* upstream);
    // Ends every input, last first, with this node as caller.
    void end_inputs();
    // Ends the outputs that are not holders, then the holders, last first.
    void end_outputs();
    // True once the node has been destroyed by the end protocol (its memory is
    // released when the outermost end() returns).
    bool is_ended() const { return ended_; }

private:
    friend class RstEndScope;
    void destroy();
    void splice_out();

    bool initiated_ = false;
    bool ended_ = false;
    int32_t hold_count_ = 0;
    HoldState hold_state_ = Free;
    std::vector<RstRoot*> inputs_;
    std::vector<RstRoot*> outputs_;
    std::vector<RstRoot*> holders_;
    std::vector<RstRoot*> held_;
    RstRoot* next_pending_ = nullptr;   // deferred-free queue link
};

// A node that delivers lines.
class RstRead : public RstRoot {
public:
    ~RstRead() override;
    // Writes the next line into `line` (at least line_bytes() bytes); returns the
    // bytes delivered, 0 when no line is left.
    virtual int32_t read(void* line) = 0;
    // Passes over up to `count` lines; returns how many were passed. The default
    // reads and discards.
    virtual int32_t skip(int32_t count);
    // The next read delivers the first line again.
    virtual void reset() = 0;
    // Size of one delivered line: 1024 for run-length lines, else the raw size.
    virtual int32_t line_bytes();
    // The next line for a caller that only looks at it: returns what read()
    // returns and points `line` at the bytes, either `scratch` (at least
    // line_bytes() bytes, filled by read) or memory that already holds the
    // line. Lent memory lives as long as the chain, but a chain working in
    // place over one buffer writes its output there: a caller whose output
    // overlaps a lent line must copy it first. Saves a copy per line where
    // a node can lend its memory; the default reads into `scratch`.
    virtual int32_t read_view(const uint8_t*& line, uint8_t* scratch);
    // All `rows` lines from the next one on, written straight into memory:
    // line r at first + r × pitch (pitch at least line_bytes(); nothing is
    // written outside the lines). Returns `rows`, or 0 when the node does not
    // offer it for this call, and the caller reads line by line instead. For
    // nodes that hold a whole image: a writer into plain memory takes it
    // without a copy of every line. The memory may be the chain's own source
    // (a chain in place over one buffer). The default offers nothing.
    virtual uint32_t read_rows(uint8_t* first, size_t pitch, uint32_t rows);

private:
    uint8_t* scratch_ = nullptr;
};

// A node with exactly one upstream, given at construction.
class RstProcess : public RstRead {
public:
    explicit RstProcess(RstRead* upstream);
    // The first node of the input list, or null when the list is empty.
    RstRead* upstream() const;

protected:
    // Stock forwarding implementations for subclasses to pick slot by slot.
    void forward_get_header(RstHeader& out) { upstream()->get_header(out); }
    int32_t forward_read(void* line) { return upstream()->read(line); }
    int32_t forward_skip(int32_t count) { return upstream()->skip(count); }
    void forward_reset() { upstream()->reset(); }
    int32_t forward_line_bytes() { return upstream()->line_bytes(); }
    int32_t forward_read_view(const uint8_t*& line, uint8_t* scratch) {
        return upstream()->read_view(line, scratch);
    }
};

// A process node that changes nothing; subclasses add ownership of a resource
// or reinterpret the header.
class RstReadDecorator : public RstProcess {
public:
    explicit RstReadDecorator(RstRead* upstream) : RstProcess(upstream) {}
    void get_header(RstHeader& out) override { forward_get_header(out); }
    bool initiate() override { return true; }
    int32_t read(void* line) override { return forward_read(line); }
    int32_t skip(int32_t count) override { return forward_skip(count); }
    void reset() override { forward_reset(); }
    int32_t line_bytes() override { return forward_line_bytes(); }
    int32_t read_view(const uint8_t*& line, uint8_t* scratch) override { return forward_read_view(line, scratch); }
};

// The sink: pulls lines through the chain and stores them.
class RstWrite : public RstRoot {
public:
    explicit RstWrite(RstRead* upstream);
    void get_header(RstHeader& out) override;
    // One step; non-zero while the image is not complete, 0 when complete or failed.
    virtual int32_t write() = 0;
    RstRead* upstream() const;

    int32_t status = 1;
};

// Holds the upstream node(s) of a creation in progress: Hold on construction,
// Release when disarmed (success) or Abandon when still armed (failure or
// exception) on destruction.
class RstCreationGuard {
public:
    explicit RstCreationGuard(RstRoot* node);
    RstCreationGuard(RstRoot* first, RstRoot* second);
    ~RstCreationGuard();
    RstCreationGuard(const RstCreationGuard&) = delete;
    RstCreationGuard& operator=(const RstCreationGuard&) = delete;
    void disarm() { armed_ = false; }
    bool armed() const { return armed_; }

private:
    RstRoot* nodes_[2] = {nullptr, nullptr};
    bool armed_ = true;
};

// Runs `initiate` once (an already initiated node counts as success).
bool rst_initiate_once(RstRoot* node);

// The last step of every factory with an upstream: null node → report -1
// "rst_create_end()"; otherwise initiate once; on success disarm the guard and
// return the node, else null.
RstRoot* rst_create_end_node(RstRoot* node, RstCreationGuard& guard);

template <class T>
T* rst_create_end(T* node, RstCreationGuard& guard) {
    return rst_create_end_node(node, guard) ? node : nullptr;
}

// A slot holding a freshly constructed source node: the node is ended when the
// slot goes out of scope still holding it.
template <class T>
class RstNodeHolder {
public:
    explicit RstNodeHolder(T* node = nullptr) : node_(node) {}
    ~RstNodeHolder() { if (node_) node_->end(); }
    RstNodeHolder(const RstNodeHolder&) = delete;
    RstNodeHolder& operator=(const RstNodeHolder&) = delete;
    T* get() const { return node_; }
    T* release() { T* n = node_; node_ = nullptr; return n; }
    void reset(T* node) { if (node_) node_->end(); node_ = node; }

private:
    T* node_;
};

// The holder form used by sources: null slot → report -1 "rst_create_end()";
// otherwise initiate once and, on success, empty the slot and return the node.
RstRoot* rst_create_end_held(RstRoot* node);

template <class T>
T* rst_create_end(RstNodeHolder<T>& holder) {
    return rst_create_end_held(holder.get()) ? holder.release() : nullptr;
}
