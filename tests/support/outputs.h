// Comparison of a produced output file with its stored reference: text
// exactly, numbers within a relative tolerance.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace quird_test {

// The differences between the reference text `expected` and the produced
// text `produced` of the file `name`, one paragraph per differing line
// (at most `limit` of them, then a count of the rest); "" when they agree.
// Lines are compared in order. Outside numbers the text must agree exactly;
// a number (optional sign, digits, optional fraction, optional exponent)
// agrees with the number at the same place when
// |a - b| <= max(tol max(|a|, |b|), absTol), and, when both tolerances are
// 0, only when it is written the same. The absolute tolerance lets values
// that are rounding noise (a balance of nearly equal sums) differ. A
// paragraph names the file, the line number, the first differing value on
// each side and both lines.
std::string compareOutput(const std::string& name, const std::string& expected, const std::string& produced,
                          double tol, int limit = 5, double absTol = 0.0);

// Every file under the folder `expected` (recursively) against the file of
// the same relative path under `produced`, as compareOutput does; a file
// that was not produced is a difference. "" when every file agrees.
std::string compareOutputFolder(const std::filesystem::path& expected, const std::filesystem::path& produced,
                                double tol, double absTol = 0.0);

// One cell of a `result` file: its indices and its ten values (u, v, w, k,
// epsilon, eddy viscosity, the face fluxes f1, f2, f3 through its high
// i-, j- and k-faces, p).
struct ResultCell {
    int i = 0, j = 0, k = 0;
    std::array<double, 10> v{};
};

// The cells of the text of a `result` file, in their order; lines that are
// no cell (the heads) are passed over.
std::vector<ResultCell> resultCells(const std::string& result);

// The end-face lines of the transient free surface in a log, one per
// logged step: "Flux1o = a, Flux1 = b, Flux2 = c" as {a, c}, what entered
// through the upstream face and what left through the downstream one in
// that step (kg/s).
struct EndFaces {
    double in, out;
};
std::vector<EndFaces> loggedEndFaces(const std::string& log);

}  // namespace quird_test
