/* The loadable-module form of Verbando plug-in modules.
 *
 * A module is a shared library ("*.so" here, "*.dll" on Windows) in the menu
 * folder that exports the seven functions below with C linkage. This header is
 * all a module needs; it is plain C so a module can be written in C or C++.
 * See plugins/README.md for what each call means.
 */
#ifndef VERBANDO_PLUGIN_H
#define VERBANDO_PLUGIN_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define VB_EXPORT __declspec(dllexport)
#else
#define VB_EXPORT __attribute__((visibility("default")))
#endif

/* Boolean: one byte, 0 = false, 1 = true. The host reads any other value as false. */
typedef uint8_t vb_bool;
/* Money: a 64-bit count of ten-thousandths (12.5 is 125000). */
typedef int64_t vb_currency;
/* One UTF-16 code unit. */
typedef uint16_t vb_char;

/* Texts are NUL-terminated UTF-16 with a 12-byte header in front of the first
 * character: code page (1200), element size (2), reference count, length in
 * code units. A text pointer points at the first character; the empty text is
 * the null pointer. Texts are allocated and freed with malloc/free, which host
 * and module share. Input texts carry the reference count -1 and must never be
 * changed or freed by the module. */
typedef struct vb_text_header
{
    uint16_t code_page;
    uint16_t elem_size;
    int32_t ref_count;
    int32_t length;
} vb_text_header;

#define VB_TEXT_CODE_PAGE 1200
#define VB_TEXT_ELEM_SIZE 2
/* Longest text either side accepts, in code units (a larger length marks a damaged text). */
#define VB_TEXT_MAX_LENGTH (16 * 1024 * 1024)

static inline vb_text_header* vb_text_header_of(const vb_char* text)
{
    return text ? (vb_text_header*)((char*)(uintptr_t)text - sizeof(vb_text_header)) : (vb_text_header*)0;
}

/* A new text of `length` code units copied from `units`; null for length 0 or
 * when memory runs out. The receiver frees it with vb_text_free. */
static inline vb_char* vb_text_new(const vb_char* units, int32_t length)
{
    vb_text_header* header;
    vb_char* text;
    if (length <= 0 || length > VB_TEXT_MAX_LENGTH)
        return (vb_char*)0;
    header = (vb_text_header*)malloc(sizeof(vb_text_header) + ((size_t)length + 1) * sizeof(vb_char));
    if (!header)
        return (vb_char*)0;
    header->code_page = VB_TEXT_CODE_PAGE;
    header->elem_size = VB_TEXT_ELEM_SIZE;
    header->ref_count = 1;
    header->length = length;
    text = (vb_char*)(header + 1);
    memcpy(text, units, (size_t)length * sizeof(vb_char));
    text[length] = 0;
    return text;
}

/* Length in code units; 0 for the null text. */
static inline int32_t vb_text_length(const vb_char* text)
{
    return text ? vb_text_header_of(text)->length : 0;
}

/* True when the header in front of the text looks like one this form writes. */
static inline int vb_text_header_valid(const vb_char* text)
{
    const vb_text_header* header = vb_text_header_of(text);
    return header && header->code_page == VB_TEXT_CODE_PAGE && header->elem_size == VB_TEXT_ELEM_SIZE &&
           header->length > 0 && header->length <= VB_TEXT_MAX_LENGTH && text[header->length] == 0;
}

/* Frees a text made by vb_text_new. Null and constant texts (reference count
 * -1, the host's input texts) are left alone. */
static inline void vb_text_free(vb_char* text)
{
    vb_text_header* header;
    if (!text)
        return;
    header = vb_text_header_of(text);
    if (header->ref_count < 0)
        return;
    free(header);
}

/* Replaces the text held in an in/out or out slot: the old content is released
 * (it belongs to whoever fills the slot), the new text is stored. */
static inline void vb_text_assign(vb_char** slot, vb_char* text)
{
    if (!slot)
        return;
    vb_text_free(*slot);
    *slot = text;
}

/* The seven exports every module has. */
typedef vb_bool (*vb_open_fn)(int32_t* intf_type);
typedef void (*vb_close_fn)(void);
typedef vb_bool (*vb_show_setup_fn)(void);
typedef int32_t (*vb_fix_card_type_fn)(const vb_char* type_no, vb_currency price);
typedef int32_t (*vb_assign_card_info_fn)(const vb_char* tid, const vb_char* type_no, const vb_char* opt_name,
                                          const vb_char* cls_acc, const vb_char* rech_acc, vb_currency price,
                                          int32_t* card_id, vb_char** card_no, vb_char** pwd);
typedef int32_t (*vb_do_rech_fn)(const vb_char* card_no, const vb_char* pwd, const vb_char* rech_acc,
                                 vb_char** intf_id, vb_char** meg);
typedef vb_bool (*vb_save_rech_res_fn)(int32_t rech_res, vb_bool dummy_send_res, int32_t card_id,
                                       const vb_char* intf_id, const vb_char* remark);

/* Result of AssignCardInfo when the order (or, for a trial, the account) was served before. */
#define VB_ALREADY_SERVED (-16)
/* Result of AssignCardInfo when a card was assigned. */
#define VB_CARD_ASSIGNED 1

#ifdef __cplusplus
}
#endif

#endif /* VERBANDO_PLUGIN_H */
