/* iconv to UTF-8 on the Windows API. Each call converts one whole string, as
   FreeXL asks: "UTF-16LE", "ASCII", "MacRoman" or "CPnnnn" to "UTF-8". */
#include "iconv.h"
#include "localcharset.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

typedef struct {
    UINT code_page;
} converter_t;

static int code_page_of(const char *name, UINT *code_page) {
    if (_stricmp(name, "UTF-16LE") == 0) *code_page = 1200;
    else if (_stricmp(name, "ASCII") == 0) *code_page = 20127;
    else if (_stricmp(name, "MacRoman") == 0) *code_page = 10000;
    else if (_strnicmp(name, "CP", 2) == 0 && name[2] != '\0') *code_page = (UINT)strtoul(name + 2, NULL, 10);
    else return 0;
    return *code_page != 0;
}

iconv_t iconv_open(const char *to, const char *from) {
    UINT code_page = 0;
    if (_stricmp(to, "UTF-8") != 0 || !code_page_of(from, &code_page) ||
        (code_page != 1200 && !IsValidCodePage(code_page))) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    converter_t *converter = (converter_t *)malloc(sizeof *converter);
    if (converter == NULL) return (iconv_t)-1;
    converter->code_page = code_page;
    return converter;
}

size_t iconv(iconv_t handle, char **in, size_t *in_left, char **out, size_t *out_left) {
    const converter_t *converter = (const converter_t *)handle;
    if (in == NULL || *in == NULL || *in_left == 0) return 0;
    if (*in_left > 0x3FFFFFFF) {
        errno = E2BIG;
        return (size_t)-1;
    }
    wchar_t *wide = NULL;
    int wide_length;
    if (converter->code_page == 1200) {
        if (*in_left % 2 != 0) {
            errno = EILSEQ;
            return (size_t)-1;
        }
        wide_length = (int)(*in_left / 2);
        wide = (wchar_t *)malloc((size_t)wide_length * sizeof(wchar_t) + 1);
        if (wide == NULL) return (size_t)-1;
        memcpy(wide, *in, *in_left);
    } else {
        wide_length = MultiByteToWideChar(converter->code_page, 0, *in, (int)*in_left, NULL, 0);
        if (wide_length <= 0) {
            errno = EILSEQ;
            return (size_t)-1;
        }
        wide = (wchar_t *)malloc((size_t)wide_length * sizeof(wchar_t));
        if (wide == NULL) return (size_t)-1;
        MultiByteToWideChar(converter->code_page, 0, *in, (int)*in_left, wide, wide_length);
    }
    const int written = WideCharToMultiByte(CP_UTF8, 0, wide, wide_length, NULL, 0, NULL, NULL);
    if (written <= 0 || (size_t)written > *out_left) {
        free(wide);
        errno = written <= 0 ? EILSEQ : E2BIG;
        return (size_t)-1;
    }
    WideCharToMultiByte(CP_UTF8, 0, wide, wide_length, *out, written, NULL, NULL);
    free(wide);
    *in += *in_left;
    *in_left = 0;
    *out += written;
    *out_left -= (size_t)written;
    return 0;
}

int iconv_close(iconv_t handle) {
    free(handle);
    return 0;
}

const char *locale_charset(void) { return "UTF-8"; }
