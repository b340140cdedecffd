// The operation table and the two presence queries.
#include "common/trace.h"
#include "platform/registry.h"
#include "platform/stderr_diversion.h"
#include "platform/system.h"
#include "plugin/slots/library_messages.h"
#include "plugin/slots/operations.h"
#include "plugin/slots/store_check.h"

namespace {

constexpr const char *kWindowsCalendarKey = "SOFTWARE\\Clients\\Calendar\\Windows Calendar";

// What a slot answers when its operation fails with an exception (out of
// memory in a container, say): no exception may reach the host.
template <typename R>
constexpr R kFailure = static_cast<R>(KAVO_ERR_FAILED);
template <>
constexpr uint8_t kFailure<uint8_t> = 0;

// The function the table holds for an operation: the operation itself,
// behind a boundary that turns an escaping exception into a failure, with
// libical's own messages sent to the trace while it runs.
template <auto Operation>
struct Slot;
template <typename R, typename... Args, R (*Operation)(Args...)>
struct Slot<Operation> {
    static R Call(Args... args) noexcept {
        kavo::platform::StderrDiversion diverted(wincal_LibraryMessageToTrace);
        try {
            return Operation(args...);
        } catch (...) {
            return kFailure<R>;
        }
    }
};

}  // namespace

void wincal_FillInterfaceTable(tKAVO_StoreInterface *table) {
    table->Open = Slot<winCal_Open>::Call;
    table->Close = Slot<winCal_Close>::Call;
    table->IsSupported = Slot<winCal_IsSupported>::Call;
    table->IsPresent = Slot<winCal_IsPresent>::Call;
    table->GetObjectCount = Slot<winCal_GetObjectCount>::Call;
    table->GetFirstObjectId = Slot<winCal_GetFirstObjectId>::Call;
    table->GetNextObjectId = Slot<winCal_GetNextObjectId>::Call;
    table->GetFirstObject = Slot<winCal_GetFirstObject>::Call;
    table->GetNextObject = Slot<winCal_GetNextObject>::Call;
    table->GetObjectById = Slot<winCal_GetObjectById>::Call;
    table->DeleteObject = Slot<winCal_DeleteObject>::Call;
    table->ModifyObject = Slot<winCal_ModifyObject>::Call;
    table->AddObject = Slot<winCal_AddObject>::Call;
    table->FindObject = Slot<winCal_FindObject>::Call;
    table->CL_Open = Slot<winCal_CL_Open>::Call;
    table->CL_Close = Slot<winCal_CL_Close>::Call;
    table->CL_GetCurrentAnchor = Slot<winCal_CL_GetCurrentAnchor>::Call;
    table->CL_GetFirstEntry = Slot<winCal_CL_GetFirstEntry>::Call;
    table->CL_GetNextEntry = Slot<winCal_CL_GetNextEntry>::Call;
    table->CL_GetDatabaseId = Slot<winCal_CL_GetDatabaseId>::Call;
}

uint8_t winCal_IsSupported(uint32_t store) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_IsSupported");
    return wincal_IsCalendarStore(store) ? 1 : 0;
}

// Windows Calendar exists only on major version 6, and only where its
// client key is registered. The registry is not read when the version fails.
uint8_t winCal_IsPresent() {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_IsPresent");
    try {
        if (kavo::platform::System_Version().major != 6) return 0;
        return kavo::platform::Registry_KeyExists(kavo::platform::RegistryRoot::LocalMachine, kWindowsCalendarKey) ? 1
                                                                                                                   : 0;
    } catch (...) {
        return 0;
    }
}
