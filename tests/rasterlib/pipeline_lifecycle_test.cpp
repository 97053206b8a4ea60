// Node links, creation protocol, end protocol and status reporting.
#include <gtest/gtest.h>

#include "chain_helpers.h"
#include "geometry/rotate90.h"
#include "pipeline/raw_write.h"

using namespace rst_test;

namespace {

// A pass-through node whose initiate succeeds, fails quietly or reports.
class PassNode : public RstReadDecorator {
public:
    // Chooses whether initiate succeeds, returns false, or reports a format error.
    enum Mode { Ok, InitiateFalse, InitiateReports };
    static RstRead* create(RstRead* up, Mode mode) {
        // The guard holds up while the node is built; the tests below show a held upstream left
        // Released after a failed build.
        RstCreationGuard guard(up);
        if (!up) {
            rst_report(RST_E_ARGUMENT, "PassNode::create()");
            return nullptr;
        }
        // Per the tests below, a false initiate makes create return null, and a reported error
        // throws out of it after the node is already linked.
        return rst_create_end<RstRead>(new PassNode(up, mode), guard);
    }
    bool initiate() override {
        // With the default messager this report throws RST_E_FORMAT, so the return is not reached
        // in that mode.
        if (mode_ == InitiateReports) rst_report(RST_E_FORMAT, "PassNode::initiate()");
        return mode_ == Ok;
    }

private:
    PassNode(RstRead* up, Mode mode) : RstReadDecorator(up), mode_(mode) {}
    Mode mode_;
};

// Uses the default skip of RstRead (read and discard).
class CountingNode : public RstProcess {
public:
    static RstRead* create(RstRead* up) {
        RstCreationGuard guard(up);
        return rst_create_end<RstRead>(new CountingNode(up), guard);
    }
    void get_header(RstHeader& out) override { forward_get_header(out); }
    int32_t read(void* line) override {
        int32_t n = forward_read(line);
        // Counts only reads that returned data, so the end-of-image call is not counted.
        reads += n != 0;
        return n;
    }
    void reset() override { forward_reset(); }
    int reads = 0;

private:
    explicit CountingNode(RstRead* up) : RstProcess(up) {}
};

// Reports a one-pixel run-length header and yields no lines; it exists to test line_bytes.
class RunLengthSource : public RstRead {
public:
    void get_header(RstHeader& out) override {
        out = make_header(8, 1, 1, 1);
        out.line_format = RST_LINE_RLE1;
    }
    int32_t read(void*) override { return 0; }
    void reset() override {}
};

class PipelineLifecycle : public ::testing::Test {
protected:
    // Nodes alive before the test; the teardown requires the same count, so every test must end
    // what it builds.
    void SetUp() override { baseline = RstRoot::live_count(); }
    void TearDown() override {
        EXPECT_EQ(RstRoot::live_count(), baseline) << "nodes left alive";
        rst_destroy_context();
    }
    long live() const { return RstRoot::live_count() - baseline; }
    long baseline = 0;
    Image img = random_image(rng, 6, 3, 8, 1);
    std::mt19937 rng{7};
    // The 8 and 24 passed to the writers below equal stride_of(6, 8, 1) and three such rows of the
    // 6 × 3 image.
    std::vector<uint8_t> out = std::vector<uint8_t>(64);
};

}  // namespace

// The writer links to src as its single holder, and src stays Free. Writing until write() returns
// 0 and then ending the writer destroys both nodes.
TEST_F(PipelineLifecycle, EndingFromTheWriterDestroysSourceAndWriter) {
    RstRead* src = reader_over(img);
    ASSERT_NE(src, nullptr);
    RstWrite* w = RstWriteMemory::create(src, out.data(), 8, 24);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(src->hold_state(), RstRoot::Free);
    EXPECT_EQ(w->inputs().size(), 1u);
    EXPECT_EQ(src->holders().size(), 1u);
    while (w->write()) {
    }
    w->end();
    EXPECT_EQ(live(), 0);
}

// Ending the source reaches the writer linked below it.
TEST_F(PipelineLifecycle, EndingFromTheSourceEndsTheLinkedWriter) {
    RstRead* src = reader_over(img);
    RstWrite* w = RstWriteMemory::create(src, out.data(), 8, 24);
    ASSERT_NE(w, nullptr);
    src->end();
    EXPECT_EQ(live(), 0);
}

// Ending a middle node ends the nodes on both sides of it.
TEST_F(PipelineLifecycle, EndingAMiddleNodeEndsTheWholeChain) {
    RstRead* src = reader_over(img);
    RstRead* mid = PassNode::create(src, PassNode::Ok);
    ASSERT_NE(mid, nullptr);
    RstWrite* w = RstWriteMemory::create(mid, out.data(), 8, 24);
    ASSERT_NE(w, nullptr);
    mid->end();
    EXPECT_EQ(live(), 0);
}

// The throw leaves the half-built node linked as src's output; ending src destroys it as well.
TEST_F(PipelineLifecycle, AFactoryThatThrowsAfterLinkingLeavesTheUpstreamReleased) {
    RstRead* src = reader_over(img);
    EXPECT_EQ(thrown_code([&] { PassNode::create(src, PassNode::InitiateReports); }), RST_E_FORMAT);
    EXPECT_EQ(src->hold_state(), RstRoot::Released);
    EXPECT_EQ(src->outputs().size(), 1u) << "the failed node is still linked";
    src->end();
    EXPECT_EQ(live(), 0);
}

// Ending first also ends src above it, so both are gone.
TEST_F(PipelineLifecycle, AFactoryWhoseInitiateFailsReturnsNullAndReleasesTheUpstream) {
    RstRead* src = reader_over(img);
    RstRead* first = PassNode::create(src, PassNode::Ok);
    EXPECT_EQ(PassNode::create(first, PassNode::InitiateFalse), nullptr);
    EXPECT_EQ(first->hold_state(), RstRoot::Released);
    // A Released node behaves like a free one: the caller ends what it owns.
    first->end();
    EXPECT_EQ(live(), 0);
}

// A null node passed to rst_create_end throws a memory error. The guard is then destroyed without
// disarming, which leaves src Released.
TEST_F(PipelineLifecycle, NullNodeAtCreateEndIsReportedAsMemoryFailure) {
    RstRead* src = reader_over(img);
    {
        RstCreationGuard guard(src);
        EXPECT_EQ(src->hold_state(), RstRoot::Held);
        EXPECT_EQ(thrown_code([&] { rst_create_end<RstRead>(nullptr, guard); }), RST_E_MEMORY);
    }
    EXPECT_EQ(src->hold_state(), RstRoot::Released);
    src->end();
}

// Holds nest: each guard adds one to the count, and each disarm removes one. Only when the last is
// disarmed does the node go back to Free.
TEST_F(PipelineLifecycle, NestedHoldsCountAndReleaseInOrder) {
    RstRead* src = reader_over(img);
    {
        RstCreationGuard outer(src);
        {
            RstCreationGuard inner(src);
            EXPECT_EQ(src->hold_count(), 2);
            inner.disarm();
        }
        EXPECT_EQ(src->hold_state(), RstRoot::Held);
        EXPECT_EQ(src->hold_count(), 1);
        outer.disarm();
    }
    EXPECT_EQ(src->hold_state(), RstRoot::Free);
    src->end();
}

// end() on a held node is only recorded as EndPending; the node is destroyed when the last hold is
// disarmed.
TEST_F(PipelineLifecycle, EndDuringCreationIsDeferredUntilTheLastRelease) {
    RstRead* src = reader_over(img);
    {
        RstCreationGuard guard(src);
        src->end();
        EXPECT_EQ(src->hold_state(), RstRoot::EndPending);
        EXPECT_GT(live(), 0);
        guard.disarm();
    }
    EXPECT_EQ(live(), 0);
}

// With the last argument false, the rotation gathers the whole image at creation and ends the
// reader. The rotation is then the only live node, with no inputs, and the 6 × 3 image comes out 3
// wide.
TEST_F(PipelineLifecycle, LineBufferedRotationReleasesItsUpstreamAtCreation) {
    RstRead* src = reader_over(img);
    RstRead* rot = RstRotate90::create(src, 90, false);
    ASSERT_NE(rot, nullptr);
    EXPECT_EQ(live(), 1) << "the reader went as soon as the image was gathered";
    EXPECT_TRUE(rot->inputs().empty());
    Image r = drain(rot);
    EXPECT_EQ(r.header.width, 3u);
    rot->end();
}

// skip(0) reads nothing. After one read of the 3 lines, skip(5) can discard only 2, then 0. After
// reset, all 3 are skipped.
TEST_F(PipelineLifecycle, DefaultSkipReadsAndDiscards) {
    RstRead* src = reader_over(img);
    auto* node = static_cast<CountingNode*>(CountingNode::create(src));
    EXPECT_EQ(node->skip(0), 0);
    EXPECT_EQ(node->reads, 0);
    std::vector<uint8_t> line(8);
    EXPECT_EQ(node->read(line.data()), 6);
    EXPECT_EQ(node->skip(5), 2);
    EXPECT_EQ(node->skip(5), 0);
    node->reset();
    EXPECT_EQ(node->skip(5), 3);
    node->end();
}

TEST_F(PipelineLifecycle, RunLengthLinesReport1024BytesByDefault) {
    RunLengthSource* src = new RunLengthSource;
    // A run-length line has no fixed width, so line_bytes gives 1024.
    EXPECT_EQ(src->line_bytes(), 1024);
    src->end();
}

// The messager logs the report, and the stored code becomes the value it was built with instead of
// the error, so nothing is thrown.
TEST(PipelineStatus, MessagerTurningAnErrorIntoAWarningPreventsTheThrow) {
    std::vector<std::pair<int, std::string>> log;
    RstContext* ctx = rst_get_context();
    ASSERT_NE(ctx, nullptr);
    ctx->set_messager(new RecordingMessager(&log, 5));
    EXPECT_EQ(thrown_code([] { rst_report(RST_E_ARGUMENT, "RstRotate90::create()"); }), RST_OK);
    EXPECT_EQ(ctx->last_code, 5);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].first, RST_E_ARGUMENT);
    EXPECT_EQ(log[0].second, "RstRotate90::create()");
    rst_destroy_context();
}

// Warnings are only stored, while errors throw. A fresh context after destruction starts at
// RST_OK.
TEST(PipelineStatus, WarningsAreStoredAndNotThrown) {
    EXPECT_EQ(thrown_code([] { rst_report(RST_W_SHORT, "x"); }), RST_OK);
    EXPECT_EQ(rst_get_context()->last_code, RST_W_SHORT);
    EXPECT_EQ(thrown_code([] { rst_report(RST_E_IO, "x"); }), RST_E_IO);
    rst_destroy_context();
    rst_destroy_context();  // harmless when none exists
    EXPECT_EQ(rst_get_context()->last_code, RST_OK);
    rst_destroy_context();
}

// Header copies share one colormap through shared_ptr: it outlives the first header and goes only
// with the last copy. Sizes of 768 for 8 bits × 3 channels × 256 entries and 1 for 1 × 1 × 2 match
// a bit count rounded up to whole bytes.
TEST(PipelineHeader, CopiesShareTheColormapUntilTheLastGoes) {
    std::weak_ptr<RstColormap> watch;
    RstHeader* copy;
    {
        RstHeader first = make_header(4, 1, 8, 1);
        first.colormap = std::make_shared<RstColormap>(8, 3, 256);
        watch = first.colormap;
        copy = new RstHeader(first);
        const RstHeader& alias = first;
        first = alias;   // self-assignment changes nothing
        EXPECT_EQ(watch.use_count(), 2);
    }
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(copy->colormap->byte_size(), 768u);
    delete copy;
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(RstColormap(1, 1, 2).byte_size(), 1u);
}

// Each colour type is one shared instance, so equality is pointer identity; the LAB type has two
// distinct instances.
TEST(PipelineHeader, ColourTypesAreSingletonsComparedByIdentity) {
    EXPECT_EQ(RstRGBColorType::instance(), RstRGBColorType::instance());
    EXPECT_EQ(RstRGBColorType::instance()->channels(), 3);
    EXPECT_TRUE(RstLstarColorType::instance()->is_gray());
    EXPECT_TRUE(RstLstarColorType::instance()->is_lstar());
    EXPECT_FALSE(RstGrayColorType::instance()->is_lstar());
    EXPECT_NE(RstLABColorType::instance(), RstLABColorType::itu_instance());
    EXPECT_TRUE(RstLABColorType::itu_instance()->is_lab());
    EXPECT_EQ(RstColorType::instance()->channels(), 0);
    EXPECT_EQ(RstCMYKColorType::instance()->channels(), 4);
    EXPECT_TRUE(RstGrayReverseColorType::instance()->is_gray_reverse());
}
