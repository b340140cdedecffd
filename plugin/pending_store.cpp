// Not built yet: the calendar store core (open, close, count, identifiers).
// These answer KAVO_ERR_FAILED until the store core replaces this file.
#include "plugin/operations.h"

uint32_t winCal_Open(uint32_t) { return KAVO_ERR_FAILED; }
uint32_t winCal_Close(uint32_t) { return KAVO_OK; }
uint32_t winCal_GetObjectCount(uint32_t, uint8_t, uint32_t *) { return KAVO_ERR_FAILED; }
uint32_t winCal_GetFirstObjectId(uint32_t, uint8_t, char *) { return KAVO_ERR_FAILED; }
uint32_t winCal_GetNextObjectId(uint32_t, uint8_t, char *) { return KAVO_ERR_FAILED; }
