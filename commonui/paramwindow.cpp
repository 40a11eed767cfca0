/*
 * Builds a dialog from a description of groups and moves values between its controls and sheet_,
 * the copy that the engine works on. Down, Upload and Open first pull the controls into the sheet,
 * then let the engine or the file code work on it, and push the result back. Which link the
 * commands take is settled once, at construction, from the flags in data_. The engine in turn
 * calls back into the window to tell or ask the operator, to report a lost link and to name a
 * control in words.
 */
#include "commonui/paramwindow.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "commonui/messageservice.h"
#include "common/util/latin1.h"

namespace kinovar {

// The members are set up in the order the class declares them. engine_ must stay declared after
// sheet_, data_ and link_, because its arguments use the sheet and call sendFn(), which reads
// data_ and may use link_.
ParamWindow::ParamWindow(DeviceSession& session, const ParamTable& table, const ParLayout& layout, ParamSheet sheet,
                         ParamContext context, const SessionPolicies& linkPolicies, ParamWindowData data,
                         QWidget* parent)
    : QDialog(parent),
      session_(session),
      layout_(layout),
      sheet_(std::move(sheet)),
      data_(std::move(data)),
      link_(session, linkPolicies),
      engine_(table, sheet_, std::move(context), sendFn(), *this)
{
    setObjectName("SetupParam");
    setWindowTitle(data_.caption);
    setWindowFlags(windowFlags() & ~Qt::WindowMinMaxButtonsHint);
    buildControls();
    // The first read from the controller thus happens inside the constructor, so a message can
    // appear before the window itself does.
    Form_Load();
}

ParamWindow::~ParamWindow() = default;

SendFn ParamWindow::sendFn()
{
    // A routine supplied by the GUI wins over both flags; without one the window's own link is
    // used unless sessionLink is set. carries() has to follow the same choice.
    if (data_.send)
        return data_.send;
    if (!data_.sessionLink)
        return link_.sendFn();
    // A link that an earlier failure took down carries nothing: that is a
    // failed exchange here, never one that succeeds without being sent.
    return [this](const std::string& command, std::string& reply) {
        if (!session_.LinkUp())
            return -1;
        return static_cast<int>(session_.SendCommand(command, reply));
    };
}

void ParamWindow::buildControls()
{
    auto* page = new QVBoxLayout(this);
    // The layout holds the dialog at its size hint, so the operator cannot resize it.
    page->setSizeConstraint(QLayout::SetFixedSize);
    for (const auto& row : data_.rows) {
        auto* line = new QHBoxLayout;
        for (const auto& group : row) {
            auto* box = new QGroupBox(group.title, this);
            auto* grid = new QGridLayout(box);
            int cell = 0;
            for (size_t h = 0; h < group.headings.size(); ++h)
                grid->addWidget(new QLabel(group.headings[h], box), 0, int(h));
            // Headings fill row 0, so the controls start one full row later: with 4 columns the
            // first control is cell 4, which gives row 1, column 0.
            if (!group.headings.empty())
                cell = group.columns;
            for (const auto& name : group.controls) {
                // columns must be at least 1, since it is the divisor here.
                const int r = cell / group.columns, c = cell % group.columns;
                ++cell;
                // The cell has been counted already, so an empty name leaves a gap and the next
                // control moves on.
                if (name.empty())
                    continue;
                const auto caption = data_.captions.count(name) ? data_.captions.at(name) : QString();
                // A clear choice has no field in the sheet and stays out of controls_; it is
                // reached through clearButtons_. Its partner must come earlier in the groups,
                // because at() throws when that button has not been built yet.
                if (const auto pair = data_.clearChoices.find(name); pair != data_.clearChoices.end()) {
                    auto* clear = new QRadioButton(caption, box);
                    clear->setObjectName(QString::fromStdString(name));
                    grid->addWidget(clear, r, c);
                    // Option buttons under one parent exclude each other by default. A button
                    // group per pair keeps several pairs in the same box independent.
                    auto* both = new QButtonGroup(box);
                    both->addButton(qobject_cast<QRadioButton*>(controls_.at(pair->second)));
                    both->addButton(clear);
                    clearButtons_[pair->second] = clear;
                    continue;
                }
                const ParamField& f = sheet_.field(name);
                const bool optionPair =
                    std::any_of(data_.clearChoices.begin(), data_.clearChoices.end(),
                                [&](const auto& p) { return p.second == name; });
                QWidget* w = nullptr;
                switch (f.kind) {
                case ParamField::Kind::Text: w = new QLineEdit(box); break;
                case ParamField::Kind::Check:
                    w = optionPair ? static_cast<QWidget*>(new QRadioButton(caption, box)) : new QCheckBox(caption, box);
                    break;
                case ParamField::Kind::Choice: w = new QComboBox(box); break;
                case ParamField::Kind::Label: w = new QLabel(caption, box); break;
                }
                w->setObjectName(QString::fromStdString(name));
                grid->addWidget(w, r, c);
                controls_[name] = w;
                // A box with a command of its own sends it when the operator
                // changes it.
                if (auto* check = qobject_cast<QCheckBox*>(w))
                    connect(check, &QCheckBox::clicked, this, [this, check, name] {
                        // clicked comes from the operator's action and not from setCheckState, so
                        // pushSheet sends no command by way of this handler. The sheet gets the
                        // new state before the engine is told which box changed.
                        sheet_.setState(name, check->checkState() == Qt::Checked ? 1 : 0);
                        engine_.checkChanged(name);
                    });
            }
            line->addWidget(box);
        }
        page->addLayout(line);
    }
    page->addWidget(new QLabel(data_.note, this));
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const char* caption, void (ParamWindow::*slot)()) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(name);
        // Otherwise Enter in a text box could press one of these buttons, as a push button in a
        // dialog is an auto-default button.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button("OpenParameters", "Open", &ParamWindow::OpenParameters_Click);
    button("SaveParameters", "Save", &ParamWindow::SaveParameters_Click);
    button("DownloadSAP", "Down", &ParamWindow::DownloadSAP_Click);
    button("UploadSAP", "Upload", &ParamWindow::UploadSAP_Click);
    if (data_.storeButton)
        button("StoreFlash", "Store", &ParamWindow::StoreFlash_Click);
    button("Close", "Close", &ParamWindow::Close_Click);
    page->addLayout(buttons);
}

void ParamWindow::Form_Load()
{
    if (data_.sharedLink && !session_.LinkUp()) {
        engine_.applyOpening();
        for (const auto& [name, field] : sheet_.fields())
            sheet_.setEnabled(name, true);  // no gate without a controller
        pushSheet();
        return;
    }
    // Only a window with a link of its own opens a port; the other two modes use what the session
    // already has.
    if (!data_.sharedLink && !data_.sessionLink)
        link_.OpenFormPort();
    engine_.applyOpening();
    pushSheet();
    if (session_.LinkUp() || data_.readsWhileDown) {
        // The result is not looked at: the push that follows shows whatever the sheet holds, after
        // a failed read too.
        engine_.ReadDeviceParams();
        pushSheet();
    }
}

void ParamWindow::pullSheet()
{
    // Labels match none of the casts, so their fields stay as they are. For an option pair only
    // the set button is listed here; when the clear one is chosen, the set one is off and the
    // state becomes 0.
    for (const auto& [name, w] : controls_) {
        ParamField& f = sheet_.field(name);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            f.text = latin1Bytes(e->text());
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            f.state = c->checkState() == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? 2 : 0;
        else if (auto* o = qobject_cast<QRadioButton*>(w))
            f.state = o->isChecked() ? 1 : 0;
        else if (auto* l = qobject_cast<QComboBox*>(w))
            f.text = latin1Bytes(l->currentText());
    }
}

void ParamWindow::pushSheet()
{
    for (const auto& [name, w] : controls_) {
        const ParamField& f = sheet_.field(name);
        w->setEnabled(f.enabled);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(latin1Text(f.text));
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            // A box is tristate only while its value is 2, so a click on a box showing 0 or 1
            // cannot bring up the third state.
            c->setTristate(f.state == 2);
            c->setCheckState(f.state == 1 ? Qt::Checked : f.state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        } else if (auto* o = qobject_cast<QRadioButton*>(w)) {
            // In an exclusive pair a checked button cannot be unchecked directly, so the one that
            // applies is checked instead. Each clear choice must have been placed in some group,
            // or at() throws.
            QRadioButton* clear = clearButtons_.at(name);
            clear->setEnabled(f.enabled);
            (f.state == 1 ? o : clear)->setChecked(true);
        } else if (auto* l = qobject_cast<QComboBox*>(w)) {
            QStringList items;
            for (const auto& i : f.items)
                items << latin1Text(i);
            if (l->count() != items.size() || (l->count() && l->itemText(0) != items.front())) {
                l->clear();
                l->addItems(items);
            }
            // A text that is not in the list gives index -1: the box shows no entry, and the next
            // pull reads an empty text.
            l->setCurrentIndex(l->findText(latin1Text(f.text)));
        }
    }
}

bool ParamWindow::refusedWhileLinkDown()
{
    // A window with its own link is never refused here; its exchanges report their own failures.
    if ((!data_.sharedLink && !data_.sessionLink) || session_.LinkUp())
        return false;
    showMessage(this, QStringLiteral("The controller is not connected. Nothing was sent."));
    return true;
}

void ParamWindow::StoreFlash_Click()
{
    if (refusedWhileLinkDown())
        return;
    // An empty question means storing without asking.
    if (!data_.storeQuestion.isEmpty() &&
        askQuestion(this, data_.storeQuestion, QStringLiteral("Store To Flash"), Buttons::OkCancel) != Answer::Ok)
        return;
    engine_.StoreFlash();
}

void ParamWindow::DownloadSAP_Click()
{
    if (refusedWhileLinkDown())
        return;
    pullSheet();
    engine_.DownloadSAP();
    pushSheet();
}

void ParamWindow::UploadSAP_Click()
{
    if (refusedWhileLinkDown())
        return;
    // Pulling first keeps what the operator typed in fields the read does not fill; otherwise the
    // push would put older sheet values over it.
    pullSheet();
    const bool ok = engine_.ReadDeviceParams();
    pushSheet();
    if (ok)
        showMessage(this, QStringLiteral("Uploaded!"));
}


void ParamWindow::SaveParameters_Click()
{
    const QString name = messages().saveFileName(this, data_.saveTitle, data_.saveFilter, QString());
    // Cancel gives an empty name; a name containing an asterisk is dropped just as quietly.
    if (name.isEmpty() || name.contains('*'))
        return;
    pullSheet();
    QString error;
    if (!writeParFile(name, parLines(sheet_, layout_, engine_.context()), error)) {
        showMessage(this, QStringLiteral("Could not save ") + name + QStringLiteral(": ") + error);
        return;
    }
    showMessage(this, QStringLiteral("Save Parameters to file done!"));
}

void ParamWindow::OpenParameters_Click()
{
    const QString name = messages().openFileName(this, data_.openTitle, data_.openFilter, QString());
    if (name.isEmpty() || name.contains('*'))
        return;
    std::vector<std::string> lines;
    // isFile() also turns away directories, and a file that cannot be read gets the same message.
    if (!QFileInfo(name).isFile() || !readParFile(name, lines)) {
        showMessage(this, QStringLiteral("File ") + name + QStringLiteral(" does not exist!"));
        return;
    }
    pullSheet();
    // Zero means the lines were applied; another value is the number of the offending line, and
    // returning before the push leaves the controls untouched.
    if (const int bad = applyParLines(sheet_, layout_, engine_.context(), lines);
        bad != 0) {
        showMessage(this, QStringLiteral("Line %1 of the parameter file %2 is wrong; nothing was changed.")
                              .arg(bad)
                              .arg(name));
        return;
    }
    pushSheet();
}

void ParamWindow::Close_Click()
{
    link_.closeFormPort();
    accept();
}

void ParamWindow::tell(const std::string& text) { showMessage(this, latin1Text(text)); }

bool ParamWindow::ask(const std::string& text, const std::string& title)
{
    return askQuestion(this, latin1Text(text), latin1Text(title), Buttons::YesNo) == Answer::Yes;
}

void ParamWindow::linkLost()
{
    // On a shared link one failed exchange must not take the session down. In the other modes it
    // does, and with sessionLink the next Down, Upload or Store is then refused.
    if (!data_.sharedLink)
        session_.setLinkUp(false);
}

}  // namespace kinovar

namespace kinovar {

bool ParamWindow::carries(const std::string& command) const
{
    if (data_.send || data_.sessionLink)
        return session_.carries(command);
    return link_.carries(command);
}

// A box as the operator finds it: its group, the heading over its column
// (a heading row or a label in the group's first row), the label to its
// left, its own caption; the row's number where nothing labels the row.
std::string ParamWindow::caption(const std::string& control) const
{
    const auto labelText = [&](const std::string& name) -> std::string {
        if (name.empty() || !data_.captions.count(name))
            return {};
        const ParamField& f = sheet_.field(name);
        return f.kind == ParamField::Kind::Label ? latin1Bytes(data_.captions.at(name)) : std::string();
    };
    for (const auto& row : data_.rows) {
        for (const auto& group : row) {
            const auto at = std::find(group.controls.begin(), group.controls.end(), control);
            if (at == group.controls.end())
                continue;
            const int cols = group.columns;
            const int index = int(at - group.controls.begin());
            // Rows count controls only, not the heading row: with 4 columns, index 6 is row 1,
            // column 2.
            const int r = index / cols, c = index % cols;
            std::string column = c < int(group.headings.size()) ? latin1Bytes(group.headings[c]) : std::string();
            // Without headings, a label in the group's first row serves as the column's heading
            // for the rows below it.
            if (column.empty() && r > 0 && group.headings.empty())
                column = labelText(group.controls[c]);
            std::string rowLabel;
            // Searches leftwards from the control, so the nearest label in its row wins.
            for (int k = c - 1; k >= 0 && rowLabel.empty(); --k)
                rowLabel = labelText(group.controls[r * cols + k]);
            std::string name = column;
            for (const std::string& part :
                 {rowLabel, data_.captions.count(control) ? latin1Bytes(data_.captions.at(control)) : std::string()})
                if (!part.empty())
                    name += (name.empty() ? "" : " ") + part;
            // Groups of a single row need no number. A control at row 1 under a heading "X", with
            // no label or caption, in a group titled "Speed" becomes "Speed: X, row 2".
            if (rowLabel.empty() && int(group.controls.size()) > cols)
                name += (name.empty() ? "row " : ", row ") + std::to_string(r + 1);
            return latin1Bytes(group.title) + ": " + name;
        }
    }
    // A control that is in no group goes by its own name.
    return control;
}

}  // namespace kinovar
