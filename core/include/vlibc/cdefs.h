/* Shared declarations for the public C headers of the appliance libraries. */
#ifndef VLIBC_CDEFS_H
#define VLIBC_CDEFS_H

#ifdef __cplusplus
#define VLIBC_BEGIN_DECLS extern "C" {
#define VLIBC_END_DECLS }
#else
#define VLIBC_BEGIN_DECLS
#define VLIBC_END_DECLS
#endif

#if defined(__GNUC__)
#define VLIBC_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define VLIBC_PRINTF(fmt, args)
#endif

#endif
