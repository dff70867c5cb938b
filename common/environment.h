/* The process environment, read by name. */
#ifndef DESKSLIM_COMMON_ENVIRONMENT_H
#define DESKSLIM_COMMON_ENVIRONMENT_H

#ifdef __cplusplus
extern "C" {
#endif

/* The value of the first environment entry whose name equals name, the
 * letters A to Z compared without case; null when there is none. */
const char* EnvValue(const char* name);

#ifdef __cplusplus
}
#endif

#endif
