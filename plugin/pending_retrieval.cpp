// Not built yet: item retrieval and search. These answer KAVO_ERR_FAILED
// until retrieval replaces this file.
#include "plugin/operations.h"

uint32_t winCal_GetFirstObject(uint32_t, uint8_t, tKAVO_Object *) { return KAVO_ERR_FAILED; }
uint32_t winCal_GetNextObject(uint32_t, uint8_t, tKAVO_Object *) { return KAVO_ERR_FAILED; }
uint32_t winCal_GetObjectById(uint32_t, const char *, tKAVO_Object *) { return KAVO_ERR_FAILED; }
uint32_t winCal_FindObject(uint32_t, tKAVO_Object *, char *) { return KAVO_ERR_FAILED; }
