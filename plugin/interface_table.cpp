// The operation table and the two presence queries.
#include "common/trace.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "plugin/operations.h"
#include "plugin/store_check.h"

namespace {
// The path is relative to the machine root given to the lookup; each doubled backslash is one
// separator.
constexpr const char *kWindowsCalendarKey = "SOFTWARE\\Clients\\Calendar\\Windows Calendar";
}

// Binds the operations by assignment only: no slot is called and nothing is opened here. The table
// belongs to the caller and must exist already, since the pointer is written through at once.
void wincal_FillInterfaceTable(tKAVO_StoreInterface *table) {
    table->Open = winCal_Open;
    table->Close = winCal_Close;
    table->IsSupported = winCal_IsSupported;
    table->IsPresent = winCal_IsPresent;
    table->GetObjectCount = winCal_GetObjectCount;
    table->GetFirstObjectId = winCal_GetFirstObjectId;
    table->GetNextObjectId = winCal_GetNextObjectId;
    table->GetFirstObject = winCal_GetFirstObject;
    table->GetNextObject = winCal_GetNextObject;
    table->GetObjectById = winCal_GetObjectById;
    table->DeleteObject = winCal_DeleteObject;
    table->ModifyObject = winCal_ModifyObject;
    table->AddObject = winCal_AddObject;
    table->FindObject = winCal_FindObject;
    table->CL_Open = winCal_CL_Open;
    table->CL_Close = winCal_CL_Close;
    table->CL_GetCurrentAnchor = winCal_CL_GetCurrentAnchor;
    table->CL_GetFirstEntry = winCal_CL_GetFirstEntry;
    table->CL_GetNextEntry = winCal_CL_GetNextEntry;
    table->CL_GetDatabaseId = winCal_CL_GetDatabaseId;
}

// The store test becomes exactly 1 or 0 for the byte-sized result.
uint8_t winCal_IsSupported(uint32_t store) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_IsSupported");
    return wincal_IsCalendarStore(store) ? 1 : 0;
}

// Windows Calendar exists only on major version 6, and only where its
// client key is registered. The registry is not read when the version fails.
uint8_t winCal_IsPresent() {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_IsPresent");
    try {
        // Major version 6 spans Windows Vista to 8.1, so it cannot settle the answer alone: with 6
        // the key decides, while a major of 5 or 10 gives 0.
        if (kavo::platform::System_Version().major != 6) return 0;
        return kavo::platform::Registry_KeyExists(kavo::platform::RegistryRoot::LocalMachine,
                                                  kWindowsCalendarKey)
                   ? 1
                   : 0;
    } catch (...) {
        // A throw from either query counts as absent, so no exception leaves through the table's
        // function pointer.
        return 0;
    }
}
