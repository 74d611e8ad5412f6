#include "FloatingPoint.h"

#include <cfenv>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

void MaskFloatingPointExceptions() {
  // Invalid operation, divide by zero, overflow, underflow, precision.
  fedisableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
  // Denormal operand has no portable name: mask it in the SSE and x87 control words.
  _mm_setcsr(_mm_getcsr() | _MM_MASK_MASK);
  unsigned short cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  cw |= 0x3f;
  __asm__ __volatile__("fldcw %0" : : "m"(cw));
#endif
}
