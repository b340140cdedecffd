/*
 * kavo.h - the host interface of the calendar store plug-in.
 *
 * Plain C, usable from C and C++. Everything a host needs to drive the
 * plug-in: result codes, store identifiers, kind masks, the host object
 * record and its property nodes, change-log records, the twenty-slot
 * operation table and the host allocator.
 *
 * Layout: C linkage, natural alignment, no packing.
 */
#ifndef KAVO_KAVO_H
#define KAVO_KAVO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

/* clang-format off */
/* ---- Result codes ---------------------------------------------------- */

typedef uint32_t tKAVO_RESULT;

#define KAVO_OK                      0u
#define KAVO_ERR_FAILED              1u
#define KAVO_ERR_NO_MORE_OBJECTS     4u
#define KAVO_ERR_NO_MORE_ENTRIES     5u
#define KAVO_ERR_OBJECT_NOT_FOUND    6u
#define KAVO_ERR_CL_OPEN_FAILED      7u
#define KAVO_ERR_NO_OBJECT_ID        9u
#define KAVO_ERR_CL_NOT_OPEN        12u
#define KAVO_ERR_ANCHOR_EXPIRED     13u
#define KAVO_ERR_STORE_OPEN_FAILED  14u
#define KAVO_ERR_STORE_NOT_OPEN     15u
#define KAVO_ERR_STORE_NOT_SUPPORTED 17u
#define KAVO_ERR_BAD_CL_ENTRY       20u
/* A record whose item kind is neither event nor task (returned by add). */
#define KAVO_ERR_BAD_OBJECT         21u

/* ---- Stores and kinds ------------------------------------------------ */

typedef uint32_t tKAVO_STOREID;

#define KAVO_STORE_PHONEBOOK   0u
#define KAVO_STORE_CALENDAR    1u
#define KAVO_STORE_NOTES       2u
#define KAVO_STORE_MSG_IN      3u
#define KAVO_STORE_MSG_SENT    4u
#define KAVO_STORE_MSG_OUT     5u
#define KAVO_STORE_MSG_DRAFTS  6u

typedef uint8_t tKAVO_KINDMASK;

#define KAVO_KINDS_EVENTS  ((uint8_t)1u)
#define KAVO_KINDS_TASKS   ((uint8_t)2u)

#define KAVO_ITEM_EVENT    ((uint8_t)1u)
#define KAVO_ITEM_TASK     ((uint8_t)2u)

/* Identifier buffers hold 511 characters and a terminator. */
#define KAVO_OBJECT_ID_SIZE   512
#define KAVO_DATABASE_ID_SIZE 26

/* ---- Property value nodes -------------------------------------------- */

/* Node flag bits. */
#define PROP_QUOTED_PRINTABLE  1u
#define PROP_BASE64            2u
#define PROP_8BIT              4u
#define PROP_CHARSET           8u

typedef struct tKAVO_PropText {
    char *text;                    /* zero-terminated, owned by the entry; NULL = empty */
    uint8_t tag;                   /* 1 in every entry the plug-in makes */
    struct tKAVO_PropText *next;
} tKAVO_PropText;

typedef struct tKAVO_PropNode {
    uint32_t flags;                /* PROP_* bits */
    tKAVO_PropText *params;        /* "CHARSET=UTF-8", "ENCODING=QUOTED-PRINTABLE", ... */
    tKAVO_PropText *values;        /* value 0, value 1, ... */
    void *wide_value;              /* NULL in nodes the plug-in makes */
    uint32_t code_page;            /* Windows code page of the values; 0 = not known */
    struct tKAVO_PropNode *next;   /* next node of the same slot */
} tKAVO_PropNode;

/* ---- Host object record ---------------------------------------------- */

#define KAVO_OBJECT_TYPE_CALENDAR 2
#define KAVO_FIELD_SLOTS          18

typedef struct tKAVO_Object {
    int32_t object_type;           /* 2 in every record the plug-in fills */
    char id[512];                  /* the item's UID */
    char version[4];               /* "1.0" */
    uint8_t reserved[21];          /* the host's; never touched */
    uint8_t item_kind;             /* KAVO_ITEM_EVENT or KAVO_ITEM_TASK */
    tKAVO_PropNode *fields[18];    /* fields[0] is field slot 1 */
    uint8_t all_day;               /* events: 1 when all-day */
} tKAVO_Object, *tpKAVO_Object;

/* ---- Change log ------------------------------------------------------ */

typedef struct {
    uint32_t number;               /* 0 selects by time stamp when it is not empty */
    char timestamp[20];            /* "%Y%m%dT%H%M%SZ" */
} tKAVO_Anchor;

typedef struct {
    char kind;                     /* 'M' added or changed, 'H' deleted, 'D' read only */
    uint32_t number;
    char timestamp[19];
    char object_id[513];
} tKAVO_ClEntry;

/* ---- The operation table --------------------------------------------- */

typedef struct tKAVO_StoreInterface {
    /*  0 */ uint32_t (*Open)(uint32_t store);
    /*  1 */ uint32_t (*Close)(uint32_t store);
    /*  2 */ uint8_t  (*IsSupported)(uint32_t store);
    /*  3 */ uint8_t  (*IsPresent)(void);
    /*  4 */ uint32_t (*GetObjectCount)(uint32_t store, uint8_t mask, uint32_t *count);
    /*  5 */ uint32_t (*GetFirstObjectId)(uint32_t store, uint8_t mask, char *id);
    /*  6 */ uint32_t (*GetNextObjectId)(uint32_t store, uint8_t mask, char *id);
    /*  7 */ uint32_t (*GetFirstObject)(uint32_t store, uint8_t mask, tKAVO_Object *rec);
    /*  8 */ uint32_t (*GetNextObject)(uint32_t store, uint8_t mask, tKAVO_Object *rec);
    /*  9 */ uint32_t (*GetObjectById)(uint32_t store, const char *id, tKAVO_Object *rec);
    /* 10 */ uint32_t (*DeleteObject)(uint32_t store, const char *id, tKAVO_Anchor *anchor);
    /* 11 */ uint32_t (*ModifyObject)(uint32_t store, const char *id, tKAVO_Object *rec,
                                      tKAVO_Anchor *anchor);
    /* 12 */ uint32_t (*AddObject)(uint32_t store, tKAVO_Object *rec, char *id,
                                   tKAVO_Anchor *anchor);
    /* 13 */ uint32_t (*FindObject)(uint32_t store, tKAVO_Object *rec, char *id);
    /* 14 */ uint32_t (*CL_Open)(uint32_t store, uint8_t mask, const char16_t *dir);
    /* 15 */ uint32_t (*CL_Close)(uint32_t store);
    /* 16 */ uint32_t (*CL_GetCurrentAnchor)(uint32_t store, tKAVO_Anchor *anchor);
    /* 17 */ uint32_t (*CL_GetFirstEntry)(uint32_t store, const tKAVO_Anchor *anchor,
                                          tKAVO_ClEntry *entry);
    /* 18 */ uint32_t (*CL_GetNextEntry)(uint32_t store, tKAVO_ClEntry *entry);
    /* 19 */ uint32_t (*CL_GetDatabaseId)(uint32_t store, char *database_id);
} tKAVO_StoreInterface;
/* clang-format on */

#define KAVO_INTERFACE_SLOTS 20

/* The plug-in's only export: fills the table, returns KAVO_OK. */
uint32_t KAVO_LoadInterface(tKAVO_StoreInterface *table);
typedef uint32_t (*tKAVO_LoadInterfaceFn)(tKAVO_StoreInterface *table);

/* ---- Host allocator (libkavolib.so) ---------------------------------- */

/* A block of at least size bytes, aligned for pointers; NULL when none. */
void *KAVO_Alloc(size_t size);
/* Releases a block from KAVO_Alloc. NULL is ignored. */
void KAVO_Free(void *block);

#ifdef __cplusplus
}
#endif

#endif /* KAVO_KAVO_H */
