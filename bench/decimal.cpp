// Speed of the decimal type: the arithmetic every chart range and tick goes through, and the
// conversions between decimals and doubles that plotting does for every data point.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/foundation/NSDecimal.h"

namespace {

// Builds each operand from its decimal text, so its digits and exponent are exactly as written
// rather than passing through a double first.
NSDecimal D(const char* text)
{
    NSDecimal d;
    NSDecimalFromString(text, &d);
    return d;
}

// Operand pairs: short chart-like values (the fast paths), and full 38-digit values (the wide paths).
struct Operands {
    const char* name;
    NSDecimal left;
    NSDecimal right;
};

const std::vector<Operands>& operands()
{
    // Built once, on the first call; each benchmark's argument indexes this list, so DenseRange(0,
    // 2) below covers its three pairs, and "far" puts exponents 80 places apart, which adding must
    // reconcile.
    static const std::vector<Operands> list = {
        {"short", D("12.5"), D("0.25")},
        {"full", D("3.1415926535897932384626433832795028841"), D("2.7182818284590452353602874713526624977")},
        {"far", D("1e40"), D("-7e-40")},
    };
    return list;
}

// The operation is a template argument, so each instantiation calls its decimal routine directly
// and all three share one loop.
template <NSCalculationError (*Operation)(NSDecimal*, const NSDecimal*, const NSDecimal*, NSRoundingMode)>
void binary(benchmark::State& state)
{
    const Operands& o = operands()[size_t(state.range(0))];
    state.SetLabel(o.name);
    NSDecimal result;
    for (auto _ : state) {
        // Operands are copied afresh and hidden from the optimiser each iteration, so the result
        // cannot be computed once and lifted out of the loop.
        NSDecimal left = o.left, right = o.right;
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        benchmark::DoNotOptimize(Operation(&result, &left, &right, NSRoundBankers));
        benchmark::DoNotOptimize(result);
    }
}

void DecimalAdd(benchmark::State& state) { binary<NSDecimalAdd>(state); }
void DecimalMultiply(benchmark::State& state) { binary<NSDecimalMultiply>(state); }
void DecimalDivide(benchmark::State& state) { binary<NSDecimalDivide>(state); }

BENCHMARK(DecimalAdd)->DenseRange(0, 2);
BENCHMARK(DecimalMultiply)->DenseRange(0, 2);
BENCHMARK(DecimalDivide)->DenseRange(0, 2);

// Indexed by DenseRange(0, 3): 12.5 is exact in binary, 0.1 and 1/3 are not, and the last has a
// large exponent.
const double kDoubles[] = {12.5, 0.1, 1.0 / 3.0, 6.02214076e23};

void DecimalFromDouble(benchmark::State& state)
{
    double v = kDoubles[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        NSDecimal d = NSDecimalFromDouble(v);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(DecimalFromDouble)->DenseRange(0, 3);

void DecimalToDouble(benchmark::State& state)
{
    // Converted once before the loop, so only the conversion back to a double is timed.
    NSDecimal d = NSDecimalFromDouble(kDoubles[state.range(0)]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(d);
        double v = NSDecimalDoubleValue(&d);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(DecimalToDouble)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
