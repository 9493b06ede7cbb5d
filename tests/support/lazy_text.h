// A file's text for a table of cases, made when its test runs: gtest builds
// every table each time the test program starts (once a test under ctest),
// and the grids and restart files of whole examples take long to write.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace quird_test {

struct LazyText {
    LazyText(const char* text) : make([text] { return std::string(text); }) {}
    LazyText(std::string text) : make([text = std::move(text)] { return text; }) {}
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<std::string, F>>>
    LazyText(F f) : make(std::move(f)) {}
    std::string operator()() const { return make(); }
    std::function<std::string()> make;
};

}  // namespace quird_test
