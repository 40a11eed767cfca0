#pragma once
// Turns a graphical program (its step texts, in list order) into program
// text for ProgTranslator: one endless loop ("WHILE 1=1" .. "ENDWHILE",
// then "END") in which each step stands as a comment line repeating its
// text, followed by its statements. Every line of the text ends in CR LF.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kinovar::graphprog {

struct Generation {
    enum class Outcome {
        Done,       // `text` is the whole program
        Abandoned,  // a jog or home step names no axis: `message` is "Unknown:" + its text
        Failed,     // a step lacks what its kind needs: `message` says why
    };
    Outcome outcome = Outcome::Done;
    std::string text;
    std::string message;
    bool done() const { return outcome == Outcome::Done; }
};

// Called with "Unknown Program Line:" + the text of each step of no kind;
// generation goes on with the next step.
using GenerationWarning = std::function<void(const std::string& message)>;

// BuildProgramText: the program of `steps`, or why there is none.
Generation BuildProgramText(const std::vector<std::string>& steps, const GenerationWarning& warn = {});

}  // namespace kinovar::graphprog
