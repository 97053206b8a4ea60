// The reporting context and its process-wide creation lock.
#include "pipeline/status.h"

#include <mutex>
#include <new>

#include "pipeline/process_lock.h"

namespace {

// Only the creation of the context is serialised; the exported operations must
// not run concurrently anyway, since each destroys the context when it returns.
ProcessLock& context_mutex() {
    static ProcessLock m;
    return m;
}

RstContext* g_context = nullptr;

}  // namespace

// Identification texts, kept in the binary for people who look at it.
extern const char rst_version_text[];
extern const char rst_build_time_text[];
const char rst_version_text[] = "\nrst_version: 3.7.2.1(with static runtime-lib)-qlm\n";
const char rst_build_time_text[] = "\nrst_build_time: " __DATE__ " " __TIME__ "\n";

void RstObserver::notify(void*, int& code, const char*) { throw RstStatus{code}; }

RstObserver* RstObserver::create() {
    RstObserver* o = new (std::nothrow) RstObserver;
    if (!o) rst_report(RST_E_MEMORY, "RstObserver::create()");
    return o;
}

void RstMessager::notify(void*, int&, const char*) {}

RstMessager* RstMessager::create() {
    RstMessager* m = new (std::nothrow) RstMessager;
    if (!m) rst_report(RST_E_MEMORY, "RstMessager::create()");
    return m;
}

RstContext::RstContext(RstObserver* observer, RstMessager* messager)
    : observer_(observer), messager_(messager) {}

RstContext::~RstContext() {
    delete observer_;
    delete messager_;
}

void RstContext::set_observer(RstObserver* observer) {
    delete observer_;
    observer_ = observer;
}

void RstContext::set_messager(RstMessager* messager) {
    delete messager_;
    messager_ = messager;
}

void RstContext::report(void* source, int& code, const char* message) {
    if (messager_) messager_->notify(source, code, message);
    last_code = code;
    if (code > 0) return;
    if (observer_) observer_->notify(source, code, message);
}

RstContext* rst_get_context() {
    std::lock_guard<ProcessLock> lock(context_mutex());
    if (g_context) return g_context;
    // Built directly: a failure here has no context to be reported to, and
    // reporting from inside would re-enter this lock.
    RstObserver* observer = new (std::nothrow) RstObserver;
    RstMessager* messager = new (std::nothrow) RstMessager;
    RstContext* context = (observer && messager) ? new (std::nothrow) RstContext(observer, messager) : nullptr;
    if (!context) {
        delete observer;
        delete messager;
        return nullptr;
    }
    g_context = context;
    return g_context;
}

void rst_destroy_context() {
    std::lock_guard<ProcessLock> lock(context_mutex());
    delete g_context;
    g_context = nullptr;
}

void rst_report(int32_t code, const char* message) {
    rst_report_into(code, message);
}

void rst_report_into(int32_t& code, const char* message) {
    RstContext* context = rst_get_context();
    if (!context) return;
    int c = code;
    try {
        context->report(nullptr, c, message);
    } catch (...) {
        code = c;
        throw;
    }
    code = c;
}
