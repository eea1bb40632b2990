// Numerical routines and small utilities of the device module: natural cubic splines,
// iterative spline resampling, polynomial least squares, the delta-lambda axis, locked
// memory, whole-file writes, ini values, files and the beep.
// All are plain functions without state, safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/numeric/deltalambda.h"
#include "orvex/wintypes.h"

using orvex::framework::GetDeltaLambdaGrid;
using orvex::framework::ResampleDeltaLambda;
using orvex::framework::tagRESAMPLEDATA;

// A curve: count points, x ascending.
struct tagXYARRAY {
  uint16_t count;
  double* x;
  double* y;
};

// The highest degree FitPolynomial accepts.
constexpr int kMaxPolyDegree = 9;

// Input and result of the polynomial fit.
struct tagPOLYFITDATA {
  uint16_t count;
  double* x;
  double* y;
  uint16_t degree;                         // 0 to kMaxPolyDegree
  double coefficients[kMaxPolyDegree + 1];  // degree + 1 values, lowest power first
};

// --- Splines ---

// Natural cubic spline through n knots: c receives n values, the second derivative at each
// knot divided by 6 (c[0] = c[n-1] = 0). Returns 0 when done; 1 when n < 3, an array is
// null, two neighbouring x coincide or the tridiagonal solve meets a zero pivot (c is then
// left untouched).
int ComputeSplineCoefficients(const double* x, const double* y, double* c, int n);

// The spline's value at `at`, extrapolating the first or last piece outside the knots.
// One knot gives its y; no knots or a null array gives NaN.
double EvaluateSpline(double at, const double* x, const double* y, const double* c, int n);

// Resamples source onto target's x (natural spline, second derivatives found by
// over-relaxation) and fills target's y. Returns 1 when done; 0 when a record or array is
// null, the source has fewer than 3 points or x values that do not ascend strictly, the
// target is empty or reaches beyond the source's x range, memory runs out, or the
// relaxation does not settle (values too large for its absolute tolerance of 1.0).
BOOL InterpolateBySpline(const tagXYARRAY* source, tagXYARRAY* target);

// Least-squares polynomial of data->degree through the points (normal equations, Gaussian
// elimination with partial pivoting). Returns 1 and the coefficients; 0 (coefficients
// untouched) when the record or an array is null, the degree is above kMaxPolyDegree, a
// pivot falls below 0.00001 or the result is not finite.
BOOL FitPolynomial(tagPOLYFITDATA* data);

// --- Delta-lambda grid ---

// GetDeltaLambdaGrid and ResampleDeltaLambda: the framework's (framework/numeric).

// Writes the grid from x[0] to x[n-1] at step into all capacity values of out (new start +
// step k). Returns 1 when filled; 0 when an array is null, n < 1, the step is not above 0,
// the grid is empty or needs more than capacity points.
BOOL MakeDeltaLambdaAxis(double* out, int capacity, const double* x, int n, double step);

// --- Memory and files ---

// The flag that asks for zero-filled memory.
#ifndef GMEM_ZEROINIT
#define GMEM_ZEROINIT 0x0040u
#endif

// Memory of bytes bytes for the caller (zero-filled when flags has GMEM_ZEROINIT); null on
// failure. The block stays put until FreeLockedMemory, which also ignores null.
void* AllocLockedMemory(UINT flags, size_t bytes);
void FreeLockedMemory(void* memory);

// Creates or replaces the file and writes length bytes of data in binary. *written (when
// given) receives the bytes actually written. Returns 1 when at least one byte was written;
// 0 for a null or empty path, null data, a length below 1, an open failure or nothing
// written. A negative length leaves the file alone.
BOOL WriteBufferToFile(const char* path, const void* data, int length, int* written);

// 1 when the path names a file that opens for reading (folders do not); 0 for a null or
// empty path or when it does not open.
BOOL FileExists(const char* path);

// The file's size in bytes; -1 for a null or empty path; 0 when it cannot be opened or
// measured.
long GetFileSizeByName(const char* path);

// Looks for the file the path names: in the path's own folder when it has one; else in the
// program's folder, the current folder and then the folders of PATH. The file name is
// matched without regard to case. Returns 1 and the absolute path in out when found and it
// fits into outSize bytes (terminator included); else 0 and out untouched.
BOOL SearchFileInDirectory(const char* path, char* out, int outSize);

// --- Ini values (file names and keys as the platform's profile layer takes them) ---

// "TRUE" or "FALSE". Returns 0 when a name is null or the file cannot be written.
BOOL WriteProfileBool(const char* section, const char* key, BOOL value, const char* iniPath);
// 1 only when the value (default rendered "TRUE"/"FALSE") equals "TRUE" ignoring case.
BOOL ReadProfileBool(const char* section, const char* key, BOOL def, const char* iniPath);
// The value as an integer, read as text with the default rendered as the unsigned 16-bit
// value of its low half ("%d"; -1 gives 65535); an empty value gives 0.
int ReadProfileInteger(const char* section, const char* key, int def, const char* iniPath);
// "%d".
BOOL WriteProfileInteger(const char* section, const char* key, int value, const char* iniPath);
// The value written with the caller's printf format (one double conversion; "%g" when
// null), in the C locale.
BOOL WriteProfileDouble(const char* section, const char* key, double value, const char* iniPath,
                        const char* format);
// The value as a double (C locale); the default rendered "%g" when the key is missing; 0
// when the key holds an empty value.
double ReadProfileDouble(const char* section, const char* key, double def, const char* iniPath);

// --- System ---

// Always 0: this system never runs on that platform family.
BOOL IsWindows9x();

// Sounds a beep. Type -1 asks for a tone of frequency Hz (37 to 32767) lasting duration ms;
// any other type asks for the standard bell. On Linux the sound goes to the system console
// (a console tone, or the console's bell character for other types) where this process may
// open it; elsewhere nothing sounds. Type -1 takes duration ms (through the platform clock)
// whenever the tone starts. Returns 1 when the sound was started, 0 when no console could
// take it or the frequency is out of range.
BOOL PlayBeep(int type, uint32_t frequency, uint32_t duration);
