/*
 * Turns a result code into text for messages by searching a fixed table, and keeps the number in
 * the text whether or not a name is found.
 */
#include "host/plugin/result_names.h"

#include "kavo/kavo.h"

namespace kavohost {

std::string ResultName(uint32_t code) {
    struct Entry {
        uint32_t code;
        const char *name;
    };
    // The values come from the header's constants, so a renumbering there is picked up on rebuild.
    // A code without a row here is reported as unknown.
    static const Entry kNames[] = {
        {KAVO_OK, "KAVO_OK"},
        {KAVO_ERR_FAILED, "KAVO_ERR_FAILED"},
        {KAVO_ERR_NO_MORE_OBJECTS, "KAVO_ERR_NO_MORE_OBJECTS"},
        {KAVO_ERR_NO_MORE_ENTRIES, "KAVO_ERR_NO_MORE_ENTRIES"},
        {KAVO_ERR_OBJECT_NOT_FOUND, "KAVO_ERR_OBJECT_NOT_FOUND"},
        {KAVO_ERR_CL_OPEN_FAILED, "KAVO_ERR_CL_OPEN_FAILED"},
        {KAVO_ERR_NO_OBJECT_ID, "KAVO_ERR_NO_OBJECT_ID"},
        {KAVO_ERR_CL_NOT_OPEN, "KAVO_ERR_CL_NOT_OPEN"},
        {KAVO_ERR_ANCHOR_EXPIRED, "KAVO_ERR_ANCHOR_EXPIRED"},
        {KAVO_ERR_STORE_OPEN_FAILED, "KAVO_ERR_STORE_OPEN_FAILED"},
        {KAVO_ERR_STORE_NOT_OPEN, "KAVO_ERR_STORE_NOT_OPEN"},
        {KAVO_ERR_STORE_NOT_SUPPORTED, "KAVO_ERR_STORE_NOT_SUPPORTED"},
        {KAVO_ERR_BAD_CL_ENTRY, "KAVO_ERR_BAD_CL_ENTRY"},
        {KAVO_ERR_BAD_OBJECT, "KAVO_ERR_BAD_OBJECT"},
    };
    // A linear search that stops at the first match, so if two constants had the same value, the
    // earlier row would give the name.
    for (const Entry &e : kNames)
        if (e.code == code) return std::string(e.name) + " (" + std::to_string(code) + ")";
    return "unknown result (" + std::to_string(code) + ")";
}

}  // namespace kavohost
