#include "bench/store_session.h"

namespace kavo::bench {

StoreSession::StoreSession(benchmark::State &state, BenchContext &context) : context_(context) {
    context_.sandbox.RestoreCalendar();
    open_ = RequirePlugin(state, context_) &&
            ExpectResult(state, "winCal_Open", context_.plugin.Table().Open(KAVO_STORE_CALENDAR));
}

StoreSession::~StoreSession() {
    if (open_) context_.plugin.Table().Close(KAVO_STORE_CALENDAR);
    // Whatever a benchmark changed is not carried into the next one.
    context_.sandbox.RestoreCalendar();
}

}  // namespace kavo::bench
