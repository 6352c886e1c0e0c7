/* The part of iconv that FreeXL calls, for Windows, where the C library has
   none: conversions to UTF-8 from the code pages a BIFF workbook names. */
#ifndef QUILLMERE_WINDOWS_ICONV_H
#define QUILLMERE_WINDOWS_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *iconv_t;

iconv_t iconv_open(const char *to, const char *from);
size_t iconv(iconv_t converter, char **in, size_t *in_left, char **out, size_t *out_left);
int iconv_close(iconv_t converter);

#ifdef __cplusplus
}
#endif

#endif
