// Failure reporting: the status exception, its codes, and the one library-wide
// reporting context with its observer (throws on errors) and messager.
#pragma once

#include <cstdint>

// Status codes: negative = error (thrown by the default observer),
// positive = warning (processing goes on), 1 = no error.
enum : int32_t {
    RST_OK = 1,
    RST_W_SHORT = 3,              // a read or seek near the end delivered less than asked
    RST_E_MEMORY = -1,
    RST_E_ARGUMENT = -2,
    RST_E_FORMAT = -3,
    RST_E_UNAVAILABLE = -5,
    RST_E_IO = -11,
    RST_E_SEEK = -16,
    RST_E_COLOR_COMBINATION = -50,
    RST_E_CPU_FEATURE = -51,
    RST_E_LSTAR_REVERSAL = -304,
};

// The only exception type the library throws.
struct RstStatus {
    int32_t code;
};

class RstObserver {
public:
    virtual ~RstObserver() = default;
    // Throws RstStatus carrying `code`.
    virtual void notify(void* source, int& code, const char* message);
    // Null (after reporting -1 "RstObserver::create()") when allocation fails.
    static RstObserver* create();
};

class RstMessager {
public:
    virtual ~RstMessager() = default;
    // Does nothing; an embedding program's messager may change `code`.
    virtual void notify(void* source, int& code, const char* message);
    static RstMessager* create();
};

class RstContext {
public:
    RstContext(RstObserver* observer, RstMessager* messager);
    ~RstContext();
    RstContext(const RstContext&) = delete;
    RstContext& operator=(const RstContext&) = delete;

    // Messager first (may change the code), then last_code, then for errors
    // the observer (which by default throws).
    void report(void* source, int& code, const char* message);

    // Replace the receivers (the context owns them); null removes one.
    void set_observer(RstObserver* observer);
    void set_messager(RstMessager* messager);

    int32_t last_code = RST_OK;

private:
    RstObserver* observer_;
    RstMessager* messager_;
};

// The context, created under the process-wide mutex when none exists; null when
// it cannot be created.
RstContext* rst_get_context();
// Destroys the context (observer and messager included) and forgets it; safe
// when none exists.
void rst_destroy_context();

// A failure site: gets the context and reports `code` with `message` (naming the
// failing operation, such as "RstRotate90::create()"). Returns when the code is a
// warning, when no context exists, or when an embedding observer does not throw;
// the caller then applies its fallback result.
void rst_report(int32_t code, const char* message);
// The same with a caller's code slot (a writer's `status`), which the messager
// may change and which keeps the final code.
void rst_report_into(int32_t& code, const char* message);
