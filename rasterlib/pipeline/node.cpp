// Node links, hold states and the end protocol.
//
// A node destroyed during an end cascade is spliced out of the graph at once but
// its memory is freed only when the outermost end() returns: the cascade calls
// back into nodes that it has already destroyed (ending a source while its writer
// is linked destroys the source from inside its own end()), and those calls must
// find live memory that answers "already ended".
#include "pipeline/node.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "pipeline/status.h"

namespace {

std::atomic<long> g_live_nodes{0};

// Plain statics: the library runs on its caller's thread and its operations
// never run concurrently, and a thread_local would make the posix-thread
// runtime keep two semaphores per load of the DLL.
int t_end_depth = 0;
RstRoot* t_pending_head = nullptr;
RstRoot* t_pending_tail = nullptr;

bool contains(const std::vector<RstRoot*>& list, const RstRoot* node) {
    return std::find(list.begin(), list.end(), node) != list.end();
}

void remove(std::vector<RstRoot*>& list, const RstRoot* node) {
    list.erase(std::remove(list.begin(), list.end(), node), list.end());
}

// A snapshot of a link list that survives changes to the list while the
// protocol walks it; small lists (all of a linear chain) need no allocation.
class Snapshot {
public:
    explicit Snapshot(const std::vector<RstRoot*>& list) : size_(list.size()) {
        if (size_ <= kInline) {
            std::copy(list.begin(), list.end(), inline_);
            data_ = inline_;
        } else {
            heap_.assign(list.begin(), list.end());
            data_ = heap_.data();
        }
    }
    size_t size() const { return size_; }
    RstRoot* operator[](size_t i) const { return data_[i]; }

private:
    static constexpr size_t kInline = 8;
    RstRoot* inline_[kInline];
    std::vector<RstRoot*> heap_;
    RstRoot** data_;
    size_t size_;
};

}  // namespace

// Frees the nodes destroyed during a cascade once the outermost end() is done.
class RstEndScope {
public:
    RstEndScope() { ++t_end_depth; }
    ~RstEndScope() {
        if (t_end_depth > 1) {
            --t_end_depth;
            return;
        }
        // Still at depth 1 while draining: destructors that end something
        // queue behind us instead of freeing under our feet.
        while (t_pending_head) {
            RstRoot* node = t_pending_head;
            t_pending_head = node->next_pending_;
            if (!t_pending_head) t_pending_tail = nullptr;
            delete node;
        }
        t_end_depth = 0;
    }
    static void queue(RstRoot* node) {
        node->next_pending_ = nullptr;
        if (t_pending_tail) t_pending_tail->next_pending_ = node;
        else t_pending_head = node;
        t_pending_tail = node;
    }
};

RstRoot::RstRoot() { ++g_live_nodes; }

RstRoot::~RstRoot() {
    if (!ended_) splice_out();
    --g_live_nodes;
}

long RstRoot::live_count() { return g_live_nodes.load(); }

void RstRoot::link_upstream(RstRoot* upstream) {
    inputs_.reserve(inputs_.size() + 1);
    held_.reserve(held_.size() + 1);
    upstream->outputs_.reserve(upstream->outputs_.size() + 1);
    upstream->holders_.reserve(upstream->holders_.size() + 1);
    inputs_.push_back(upstream);
    held_.push_back(upstream);
    upstream->outputs_.push_back(this);
    upstream->holders_.push_back(this);
}

// Takes the node out of the graph: its inputs inherit its outputs and its outputs
// its inputs, so that the rest of a chain stays connected.
void RstRoot::splice_out() {
    for (RstRoot* in : inputs_) {
        remove(in->outputs_, this);
        for (RstRoot* out : outputs_)
            if (!contains(in->outputs_, out)) in->outputs_.push_back(out);
    }
    for (RstRoot* out : outputs_) {
        remove(out->inputs_, this);
        for (RstRoot* in : inputs_)
            if (!contains(out->inputs_, in)) out->inputs_.push_back(in);
    }
    // Keep-alive links never outlive either end.
    for (RstRoot* h : held_) remove(h->holders_, this);
    for (RstRoot* h : holders_) remove(h->held_, this);
    std::vector<RstRoot*>().swap(inputs_);
    std::vector<RstRoot*>().swap(outputs_);
    std::vector<RstRoot*>().swap(holders_);
    std::vector<RstRoot*>().swap(held_);
}

void RstRoot::destroy() {
    splice_out();
    ended_ = true;
    RstEndScope::queue(this);
}

void RstRoot::hold(HoldCommand command) {
    if (ended_) return;
    switch (hold_state_) {
    case Free:
        if (command == Hold) {
            hold_state_ = Held;
            ++hold_count_;
        }
        break;
    case Held:
        if (command == Release) {
            if (--hold_count_ <= 0) {
                hold_count_ = 0;
                hold_state_ = Free;
            }
        } else if (command == Hold) {
            ++hold_count_;
        } else if (command == RequestEnd) {
            hold_state_ = EndPending;
        } else {
            hold_state_ = Released;
        }
        break;
    case EndPending:
        if (command == Release) {
            bool last = hold_count_ == 1;
            --hold_count_;
            if (last) end(this);
        } else if (command == Abandon) {
            hold_state_ = Released;
        }
        break;
    case Released:
        break;
    }
}

void RstRoot::end(RstRoot* caller) {
    if (ended_ || !caller) return;
    RstEndScope scope;
    switch (hold_state_) {
    case Free:
    case Released:
        if (contains(outputs_, caller)) {
            // A downstream node lets go.
            remove(holders_, caller);
            remove(caller->held_, this);
            if (!holders_.empty()) return;
            end_inputs();
            destroy();
        } else if (caller != this) {
            // Told to go by an upstream node: it goes first. A caller that is not
            // linked to us at all would bounce the call back forever; ignore it.
            if (!contains(inputs_, caller)) return;
            caller->end(this);
            if (ended_ || !held_.empty()) return;
            if (!outputs_.empty()) {
                end_outputs();
                return;
            }
            destroy();
        } else {
            if (!outputs_.empty()) {
                end_outputs();
                return;
            }
            end_inputs();
            destroy();
        }
        break;
    case Held:
        // A creation over this node is in progress: it decides when we go.
        if (caller != this) {
            remove(holders_, caller);
            remove(caller->held_, this);
            if (!holders_.empty()) return;
        }
        hold(RequestEnd);
        break;
    case EndPending:
        if (caller == this) {
            end_inputs();
            destroy();
        }
        break;
    }
}

void RstRoot::end_inputs() {
    RstEndScope scope;
    Snapshot inputs(inputs_);
    for (size_t i = inputs.size(); i-- > 0;) inputs[i]->end(this);
}

void RstRoot::end_outputs() {
    RstEndScope scope;
    {
        Snapshot outputs(outputs_);
        Snapshot holders(holders_);
        for (size_t i = outputs.size(); i-- > 0;) {
            bool is_holder = false;
            for (size_t j = 0; j < holders.size(); ++j) is_holder |= holders[j] == outputs[i];
            if (!is_holder) outputs[i]->end(this);
        }
    }
    if (ended_) return;
    Snapshot holders(holders_);
    for (size_t i = holders.size(); i-- > 0;) holders[i]->end(this);
}

// --- RstRead ---------------------------------------------------------------

RstRead::~RstRead() { delete[] scratch_; }

int32_t RstRead::skip(int32_t count) {
    if (count <= 0) return 0;
    if (!scratch_) {
        int32_t size = line_bytes();
        scratch_ = new (std::nothrow) uint8_t[size > 0 ? size_t(size) : 1];
        if (!scratch_) {
            rst_report(RST_E_MEMORY, "RstRead::skip()");
            return 0;
        }
    }
    int32_t passed = 0;
    while (passed < count && read(scratch_) != 0) ++passed;
    return passed;
}

int32_t RstRead::read_view(const uint8_t*& line, uint8_t* scratch) {
    line = scratch;
    return read(scratch);
}

uint32_t RstRead::read_rows(uint8_t*, size_t, uint32_t) { return 0; }

int32_t RstRead::line_bytes() {
    RstHeader h;
    get_header(h);
    if (h.line_format != 0) return 1024;
    return h.raw_line_size();
}

// --- RstProcess / RstWrite -------------------------------------------------

RstProcess::RstProcess(RstRead* upstream) {
    if (upstream) link_upstream(upstream);
}

RstRead* RstProcess::upstream() const {
    // Only readers are ever linked as inputs (constructors take RstRead*).
    return inputs().empty() ? nullptr : static_cast<RstRead*>(inputs().front());
}

RstWrite::RstWrite(RstRead* upstream) {
    if (upstream) link_upstream(upstream);
}

RstRead* RstWrite::upstream() const {
    return inputs().empty() ? nullptr : static_cast<RstRead*>(inputs().front());
}

void RstWrite::get_header(RstHeader& out) {
    if (RstRead* up = upstream()) up->get_header(out);
}

// --- RstHeader -------------------------------------------------------------

RstHeader::RstHeader(RstRoot* node) {
    if (node) node->get_header(*this);
}

// --- creation protocol -----------------------------------------------------

RstCreationGuard::RstCreationGuard(RstRoot* node) {
    nodes_[0] = node;
    if (node) node->hold(RstRoot::Hold);
}

RstCreationGuard::RstCreationGuard(RstRoot* first, RstRoot* second) {
    nodes_[0] = first;
    nodes_[1] = second;
    if (first) first->hold(RstRoot::Hold);
    if (second) second->hold(RstRoot::Hold);
}

RstCreationGuard::~RstCreationGuard() {
    // Both nodes are released before either is freed.
    RstEndScope scope;
    for (RstRoot* node : nodes_)
        if (node) node->hold(armed_ ? RstRoot::Abandon : RstRoot::Release);
}

bool rst_initiate_once(RstRoot* node) {
    if (node->initiated()) return true;
    node->set_initiated();
    return node->initiate();
}

RstRoot* rst_create_end_node(RstRoot* node, RstCreationGuard& guard) {
    if (!node) {
        rst_report(RST_E_MEMORY, "rst_create_end()");
        return nullptr;
    }
    if (!rst_initiate_once(node)) return nullptr;
    guard.disarm();
    return node;
}

RstRoot* rst_create_end_held(RstRoot* node) {
    if (!node) {
        rst_report(RST_E_MEMORY, "rst_create_end()");
        return nullptr;
    }
    return rst_initiate_once(node) ? node : nullptr;
}
