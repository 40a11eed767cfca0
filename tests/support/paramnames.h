// Names of parameterised cases: short, stable and readable, so that a case
// is found by name (ctest -R, --gtest_filter) and its name does not change
// from build to build.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace kinovar::test {

// A name fragment from any text: letters and digits kept, each run of other
// characters one '_', none at either end; cut at a word boundary to at most
// maxLength characters.
inline std::string nameFragment(std::string_view text, size_t maxLength = 40)
{
    std::string out;
    bool gap = false;
    for (const char ch : text) {
        if (std::isalnum(static_cast<unsigned char>(ch)) != 0) {
            if (gap && !out.empty())
                out += '_';
            out += ch;
            gap = false;
        } else {
            gap = true;
        }
    }
    if (out.size() > maxLength) {
        const size_t cut = out.rfind('_', maxLength);
        out.resize(cut != std::string::npos && cut > maxLength / 2 ? cut : maxLength);
    }
    return out;
}

// The name generator of an INSTANTIATE_TEST_SUITE_P, from a function that
// describes a parameter in text: the text made a fragment, and a name met
// before in the instantiation numbered (X, X_2, X_3). An empty description
// is "Case".
//
// gtest builds the generator anew for every name and asks for the names of
// an instantiation in order, from index 0, once for each of its tests; the
// names given so far are therefore kept per describing function and begun
// again at index 0.
template <class Describe>
class ParamNames {
public:
    explicit ParamNames(Describe describe) : describe_(std::move(describe)) {}

    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const
    {
        static std::set<std::string> given;
        if (info.index == 0)
            given.clear();
        std::string base = nameFragment(describe_(info.param));
        if (base.empty())
            base = "Case";
        std::string name = base;
        for (int n = 2; !given.insert(name).second; ++n)
            name = base + "_" + std::to_string(n);
        return name;
    }

private:
    Describe describe_;
};

template <class Describe>
ParamNames<Describe> paramNames(Describe describe)
{
    return ParamNames<Describe>(std::move(describe));
}

}  // namespace kinovar::test
