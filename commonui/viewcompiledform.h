#pragma once
// "View Compiled Program": shows the compiled lines of the last compile and
// lets the operator store them in a file. It does not talk to the device.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <string>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kinovar {

class DeviceSession;

// How the viewer shows the compiled program: as a text (saved as a program
// file), or as a list of compiled lines (saved as a ".cpg" listing).
enum class CompiledView { Text, Listing };

// The View button of the program windows: shows EXE/CompileOut.txt in the
// viewer over `owner`; a missing file shows nothing. The text view runs
// while the session's polling is suspended (the port stays open), unless
// `holdPolling` is false; the listing leaves polling alone.
void showCompiledProgram(DeviceSession& session, QWidget* owner, CompiledView view = CompiledView::Text,
                         bool holdPolling = true);

// The bytes of a compiled listing: each row followed by CR LF.
std::string compiledListingBytes(const QStringList& rows);

class ViewCompiledForm : public QDialog {
    Q_OBJECT
public:
    explicit ViewCompiledForm(QWidget* owner = nullptr, CompiledView view = CompiledView::Text);

    // The text to show, lines joined with CR LF; set before the window shows.
    QString txt;
    // The listing's rows (`viewList`); set before the window shows.
    QStringList rows;

public slots:
    void Save_Click();
    void Close_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();

    void saveListing();

    CompiledView view_;
    QPlainTextEdit* ProgText = nullptr;
    QListWidget* viewList = nullptr;
    QPushButton* Save = nullptr;
    QPushButton* Close = nullptr;
    bool loaded_ = false;
};

}  // namespace kinovar
