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

/* A variadic argument list that must end with a null pointer. */
#if defined(__GNUC__)
#define VLIBC_SENTINEL __attribute__((sentinel))
#else
#define VLIBC_SENTINEL
#endif

/* A result that the caller must look at (a dropped one says so with a cast to void). */
#if defined(__cplusplus)
#define VLIBC_MUST_CHECK [[nodiscard]]
#elif defined(__GNUC__)
#define VLIBC_MUST_CHECK __attribute__((warn_unused_result))
#else
#define VLIBC_MUST_CHECK
#endif

#endif
