// Property value nodes of host records: creating nodes, storing values with
// escaping, character set and quoted-printable handling, reading them back.
// Every block comes from KAVO_Alloc; the host owns what hangs in a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kavo/kavo.h"

// Appends a zeroed node at the end of the chain; nullptr when none.
tKAVO_PropNode *PROP_AddNode(tKAVO_PropNode **slot);

void PROP_SetValueUtf8(const char *text, tKAVO_PropNode *node, uint32_t qp, uint32_t index);
void PROP_SetValueAnsi(const char *text, tKAVO_PropNode *node, uint32_t qp, uint32_t index);
void PROP_SetValue(const char16_t *text, tKAVO_PropNode *node, uint32_t qp, uint32_t index);

// Empty text when there is no value. Reading records the code page used.
std::string PROP_GetValueUtf8(tKAVO_PropNode *node, uint32_t index);
std::string PROP_GetValueAnsi(tKAVO_PropNode *node, uint32_t index);
std::u16string PROP_GetValue(tKAVO_PropNode *node, uint32_t index);
// Value index as a list: split at every separator (one of the characters
// given) that no backslash escapes, each item then unescaped and in UTF-8.
// An empty value gives one empty item. Reading records the code page used.
std::vector<std::string> PROP_GetValueItemsUtf8(tKAVO_PropNode *node, uint32_t index, const char16_t *separators);
// The date field of DATE_FromIso8601 of value 0; DATE_NONE without value.
double PROP_GetDate(tKAVO_PropNode *node);

void PROP_AddParam(tKAVO_PropNode *node, const char *text);
tKAVO_PropText *PROP_FindParam(tKAVO_PropText *first, const char *word);
size_t PROP_ParamValue(const char *param, char *out, size_t max_length);
// Stores a KAVO_Alloc text as value index; the entry owns it from then on.
void PROP_PutText(tKAVO_PropNode *node, char *text, uint32_t index);

size_t QP_Encode(const char *text, char *out, size_t size);
size_t QP_Decode(const char *text, char *out, size_t size);

std::u16string CHARSET_ToWide(uint32_t code_page, const char *text);
char *STR_UpperDup(const char *text);
size_t STR_ReplaceAll(const char *text, const char *word, const char *replacement, char *out);
bool STR_IsAscii(const char16_t *text);
