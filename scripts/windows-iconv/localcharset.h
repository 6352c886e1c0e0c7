/* FreeXL's build asks for locale_charset(), though FreeXL calls it nowhere. */
#ifndef QUILLMERE_WINDOWS_LOCALCHARSET_H
#define QUILLMERE_WINDOWS_LOCALCHARSET_H

#ifdef __cplusplus
extern "C" {
#endif

const char *locale_charset(void);

#ifdef __cplusplus
}
#endif

#endif
