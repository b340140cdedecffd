/*
 * kavolib_test.h - test controls of the test programs' host allocator.
 *
 * Only test programs have them (kavolib_test_controls, never installed):
 * libkavolib.so does not. Tests use them to reach every
 * allocation-failure path and to check that nothing leaks.
 */
#ifndef KAVO_KAVOLIB_TEST_H
#define KAVO_KAVOLIB_TEST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Lets the next n calls of KAVO_Alloc succeed and makes every later call
 * return NULL, until the control is reset. n < 0 resets (never fail). */
void KAVO_TestFailAllocAfter(long n);

/* Number of KAVO_Alloc calls (successful or failed) since the last reset
 * of the counters. */
uint64_t KAVO_TestAllocCalls(void);

/* Blocks handed out by KAVO_Alloc and not yet released. */
int64_t KAVO_TestLiveBlocks(void);

/* Sets the call counter to 0 (the live count is kept). */
void KAVO_TestResetCounters(void);

#ifdef __cplusplus
}
#endif

#endif /* KAVO_KAVOLIB_TEST_H */
