// The plug-in's entry: the application object, constructed when the library
// is loaded, reads the trace level; KAVO_LoadInterface hands out the table.
#include "common/trace.h"
#include "kavo/kavo.h"
#include "plugin/slots/operations.h"

namespace {

// Stands for the framework's application object. Its one job at load is
// reading the trace level; nothing else of the store runs before the host
// calls KAVO_LoadInterface.
class CKavolib_winCalApp {
public:
    CKavolib_winCalApp() noexcept {
        try {
            TRACE_ReadLevel();
        } catch (...) {
            // the level keeps its default
        }
    }
};

CKavolib_winCalApp theApp;

}  // namespace

extern "C" __attribute__((visibility("default"))) uint32_t KAVO_LoadInterface(tKAVO_StoreInterface *table) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  KAVO_LoadInterface");
    if (!table) return KAVO_ERR_FAILED;
    wincal_FillInterfaceTable(table);
    return KAVO_OK;
}
