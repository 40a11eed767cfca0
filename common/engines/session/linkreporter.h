#pragma once
// What the operator is told of a link or tool failure, and the way a
// program ends itself. The engines report through it; a window library
// supplies the version that shows message boxes.
#include <QString>

namespace kinovar {

class LinkReporter {
public:
    virtual ~LinkReporter() = default;
    // Shows a message (modal: timers may run meanwhile).
    virtual void tell(const QString& text) = 0;
    // Starts the program's ordered shutdown.
    virtual void endProgram() = 0;
    // True once the shutdown has started: nothing more is shown or sent.
    virtual bool programEnding() const = 0;
};

}  // namespace kinovar
