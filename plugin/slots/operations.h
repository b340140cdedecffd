// The twenty operations of the store interface table, in slot order.
// Each is a thin adapter: it checks its arguments, calls the subsystem and
// maps the outcome to a result code. No exception leaves any of them.
#pragma once

#include <cstdint>

#include "kavo/kavo.h"

uint32_t winCal_Open(uint32_t store);                                                // 0
uint32_t winCal_Close(uint32_t store);                                               // 1
uint8_t winCal_IsSupported(uint32_t store);                                          // 2
uint8_t winCal_IsPresent();                                                          // 3
uint32_t winCal_GetObjectCount(uint32_t store, uint8_t mask, uint32_t *count);       // 4
uint32_t winCal_GetFirstObjectId(uint32_t store, uint8_t mask, char *id);            // 5
uint32_t winCal_GetNextObjectId(uint32_t store, uint8_t mask, char *id);             // 6
uint32_t winCal_GetFirstObject(uint32_t store, uint8_t mask, tKAVO_Object *rec);     // 7
uint32_t winCal_GetNextObject(uint32_t store, uint8_t mask, tKAVO_Object *rec);      // 8
uint32_t winCal_GetObjectById(uint32_t store, const char *id, tKAVO_Object *rec);    // 9
uint32_t winCal_DeleteObject(uint32_t store, const char *id, tKAVO_Anchor *anchor);  // 10
uint32_t winCal_ModifyObject(uint32_t store, const char *id, tKAVO_Object *rec,
                             tKAVO_Anchor *anchor);  // 11
uint32_t winCal_AddObject(uint32_t store, tKAVO_Object *rec, char *id,
                          tKAVO_Anchor *anchor);                             // 12
uint32_t winCal_FindObject(uint32_t store, tKAVO_Object *rec, char *id);     // 13
uint32_t winCal_CL_Open(uint32_t store, uint8_t mask, const char16_t *dir);  // 14
uint32_t winCal_CL_Close(uint32_t store);                                    // 15
uint32_t winCal_CL_GetCurrentAnchor(uint32_t store, tKAVO_Anchor *anchor);   // 16
uint32_t winCal_CL_GetFirstEntry(uint32_t store, const tKAVO_Anchor *anchor,
                                 tKAVO_ClEntry *entry);                 // 17
uint32_t winCal_CL_GetNextEntry(uint32_t store, tKAVO_ClEntry *entry);  // 18
uint32_t winCal_CL_GetDatabaseId(uint32_t store, char *database_id);    // 19

// Fills all twenty slots in slot order.
void wincal_FillInterfaceTable(tKAVO_StoreInterface *table);
