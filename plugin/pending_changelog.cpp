// Not built yet: item writes and change tracking. These answer
// KAVO_ERR_FAILED until change tracking replaces this file.
#include "plugin/operations.h"

// None of these stubs reads or writes an argument: identifier buffers, anchors and entries stay as
// the caller left them, and the store identifier is not checked, so a store other than the
// calendar also gets KAVO_ERR_FAILED.
uint32_t winCal_DeleteObject(uint32_t, const char *, tKAVO_Anchor *) { return KAVO_ERR_FAILED; }
uint32_t winCal_ModifyObject(uint32_t, const char *, tKAVO_Object *, tKAVO_Anchor *) { return KAVO_ERR_FAILED; }
uint32_t winCal_AddObject(uint32_t, tKAVO_Object *, char *, tKAVO_Anchor *) { return KAVO_ERR_FAILED; }
uint32_t winCal_CL_Open(uint32_t, uint8_t, const char16_t *) { return KAVO_ERR_FAILED; }
// Closing fails like the rest, unlike winCal_Close in the store stubs, which reports KAVO_OK.
uint32_t winCal_CL_Close(uint32_t) { return KAVO_ERR_FAILED; }
uint32_t winCal_CL_GetCurrentAnchor(uint32_t, tKAVO_Anchor *) { return KAVO_ERR_FAILED; }
uint32_t winCal_CL_GetFirstEntry(uint32_t, const tKAVO_Anchor *, tKAVO_ClEntry *) { return KAVO_ERR_FAILED; }
uint32_t winCal_CL_GetNextEntry(uint32_t, tKAVO_ClEntry *) { return KAVO_ERR_FAILED; }
uint32_t winCal_CL_GetDatabaseId(uint32_t, char *) { return KAVO_ERR_FAILED; }
