/*
 * Builds the drawing set-up window, fills it from the values handed in or from screensetup.txt,
 * and writes the boxes back on "Save & Close". All loading happens in the constructor, so the
 * boxes are filled before the window is first shown. Close_Click gathers the texts, lets
 * drawSetupRefusal turn them down, and then follows one of two paths chosen by
 * rules_.saveAsNumbers: the texts go to the file as typed, or saveNumbers parses them into a
 * DrawSetup first. The boxes hold the edits until then, so Cancel has nothing to undo.
 */
#include "commonui/setupdrawparameter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/dxf/dxfnumber.h"
#include "common/files/drawsetupform.h"
#include "common/files/penfiles.h"
#include "common/files/textfile.h"
#include "common/util/latin1.h"
#include "commonui/messageservice.h"
#include "commonui/programtextbox.h"

namespace kinovar {

namespace {

QLineEdit* field(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(110);
    return e;
}

// Wrapping is off so that one program line is one row on screen; a long line scrolls sideways
// instead of looking like two.
QPlainTextEdit* penBox(QWidget* parent, const char* name)
{
    auto* b = new QPlainTextEdit(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    b->setLineWrapMode(QPlainTextEdit::NoWrap);
    return b;
}

}  // namespace

SetupDrawParameter::SetupDrawParameter(const QString& exeFolder, SetupDrawRules rules, QWidget* parent)
    : QDialog(parent), exeFolder_(exeFolder), rules_(std::move(rules))
{
    setObjectName(QStringLiteral("SetupDrawParameter"));
    setWindowTitle(QStringLiteral("Setup"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* dims = new QGroupBox(QStringLiteral("Dimensions"), this);
    LengthFactor = field(dims, "LengthFactor");
    PulseFactor = field(dims, "PulseFactor");
    XStroke = field(dims, "XStroke");
    UnitText1 = new QLabel(dims);
    UnitText1->setObjectName(QStringLiteral("UnitText1"));
    // The two unit buttons share the parent dims and Qt makes radio buttons of one parent exclude
    // each other, so they need no button group. Moving one to another parent would break the pair.
    SelInch = new QRadioButton(QStringLiteral("Inch"), dims);
    SelInch->setObjectName(QStringLiteral("SelInch"));
    SelMM = new QRadioButton(QStringLiteral("mm"), dims);
    SelMM->setObjectName(QStringLiteral("SelMM"));
    auto* dl = new QGridLayout(dims);
    dl->addWidget(new QLabel(QStringLiteral("Length"), dims), 0, 0);
    dl->addWidget(new QLabel(QStringLiteral("Pulses"), dims), 0, 2);
    dl->addWidget(LengthFactor, 1, 0);
    dl->addWidget(new QLabel(QStringLiteral("="), dims), 1, 1);
    dl->addWidget(PulseFactor, 1, 2);
    dl->addWidget(new QLabel(QStringLiteral("Max Stroke Length"), dims), 2, 0);
    dl->addWidget(XStroke, 2, 1, 1, 2);
    dl->addWidget(UnitText1, 2, 3);
    dl->addWidget(SelInch, 3, 0);
    dl->addWidget(SelMM, 3, 1);

    auto* speed = new QGroupBox(QStringLiteral("Speed"), this);
    HSPD = field(speed, "HSPD");
    LSPD = field(speed, "LSPD");
    ACC = field(speed, "ACC");
    auto* sl = new QGridLayout(speed);
    sl->addWidget(new QLabel(QStringLiteral("HS"), speed), 0, 0);
    sl->addWidget(HSPD, 0, 1);
    sl->addWidget(new QLabel(QStringLiteral("LS"), speed), 1, 0);
    sl->addWidget(LSPD, 1, 1);
    sl->addWidget(new QLabel(QStringLiteral("ACC"), speed), 2, 0);
    sl->addWidget(ACC, 2, 1);

    PenUp = penBox(this, "PenUp");
    PenDown = penBox(this, "PenDown");
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    // The doubled ampersand shows as a single "&"; a lone one would be taken as a shortcut mark.
    auto* close = new QPushButton(QStringLiteral("Save && Close"), this);
    close->setObjectName(QStringLiteral("Close"));
    // Buttons in a dialog are auto-default unless told otherwise, and Enter in a line edit would
    // then press one of them. With both switched off, Enter while typing a value neither saves nor
    // closes.
    for (auto* b : {cancel, close})
        b->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(dims, 0, 0);
    layout->addWidget(speed, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Pen Up Routine"), this), 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("Pen Down Routine"), this), 1, 1);
    layout->addWidget(PenUp, 2, 0);
    layout->addWidget(PenDown, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(close);
    layout->addLayout(buttons, 3, 0, 1, 2);

    // clicked comes from the user only, not from setChecked, so these two handlers keep the unit
    // label right while the window is open but do not cover the loading below.
    connect(SelInch, &QRadioButton::clicked, this, [this] { UnitText1->setText(QString::fromLatin1(unitWord(false))); });
    connect(SelMM, &QRadioButton::clicked, this, [this] { UnitText1->setText(QString::fromLatin1(unitWord(true))); });
    connect(close, &QPushButton::clicked, this, &SetupDrawParameter::Close_Click);
    connect(cancel, &QPushButton::clicked, this, &SetupDrawParameter::Cancel_Click);

    // Form_Load
    const DrawSetupFields f = drawSetupFields(rules_.given ? *rules_.given
                                                          : loadScreenSetup(file("screensetup.txt").toStdString()));
    // When rules_.given is set, screensetup.txt is not read here at all. Both sources pass through
    // drawSetupFields, so the boxes get their texts the same way.
    XStroke->setText(latin1Text(f.XStroke));
    LengthFactor->setText(latin1Text(f.LengthFactor));
    PulseFactor->setText(latin1Text(f.PulseFactor));
    (f.mm ? SelMM : SelInch)->setChecked(true);
    // Set by hand because checking the button above does not emit clicked.
    UnitText1->setText(QString::fromLatin1(unitWord(f.mm)));
    HSPD->setText(latin1Text(f.HSPD));
    LSPD->setText(latin1Text(f.LSPD));
    ACC->setText(latin1Text(f.ACC));
    // Gives the text of one pen file. With createMissingPenFiles set, loadPenFile is called
    // whether or not the file is there; otherwise a missing file, or a path holding a "*", gives
    // an empty text and loadPenFile is not reached.
    const auto pen = [this](const char* name) {
        const std::string path = file(name).toStdString();
        if (rules_.createMissingPenFiles || (path.find('*') == std::string::npos && fileExists(path)))
            return loadPenFile(path);
        return std::string();
    };
    setProgramBoxText(*PenUp, pen(kPenUpFile));
    setProgramBoxText(*PenDown, pen(kPenDownFile));
}

QString SetupDrawParameter::file(const char* name) const { return exeFolder_ + "/" + QString::fromLatin1(name); }

void SetupDrawParameter::Close_Click()
{
    DrawSetupFields f;
    f.XStroke = latin1Bytes(XStroke->text());
    f.PulseFactor = latin1Bytes(PulseFactor->text());
    f.LengthFactor = latin1Bytes(LengthFactor->text());
    f.mm = SelMM->isChecked();
    f.HSPD = latin1Bytes(HSPD->text());
    f.LSPD = latin1Bytes(LSPD->text());
    f.ACC = latin1Bytes(ACC->text());
    // The check stands before both save paths, so a refused set-up touches no file and the window
    // stays open with the texts as typed.
    if (const auto refusal = drawSetupRefusal(f)) {
        showMessage(this, latin1Text(*refusal));
        return;
    }
    // On this path a failed save also leaves the window open, since saveNumbers has already told
    // the user why.
    if (rules_.saveAsNumbers) {
        if (!saveNumbers())
            return;
        // afterSave may be unset, and calling an empty std::function throws. It runs once the
        // files are written, so the callback can read the new values from them.
        if (afterSave)
            afterSave();
        accept();
        return;
    }
    // The writes run in order and stop at the first failure: if screensetup.txt cannot be written,
    // neither pen file is touched.
    const bool saved = writeTextLines(file("screensetup.txt").toStdString(), drawSetupFileLines(f)) &&
                       savePenFile(file(kPenUpFile).toStdString(), programBoxText(*PenUp)) &&
                       savePenFile(file(kPenDownFile).toStdString(), programBoxText(*PenDown));
    if (!saved)
        showMessage(this, QStringLiteral("Cannot write the drawing set-up in ") + exeFolder_);
    accept();
}

// Parses all the boxes before writing anything, so one bad text leaves every file as it was.
// Returns false after showing a message, which Close_Click takes as the sign to stay open.
bool SetupDrawParameter::saveNumbers()
{
    DrawSetup s;
    // The order here fixes the index each value has in values[], which the assignments to s below
    // rely on; change both together.
    const std::pair<QLineEdit*, const char*> fields[] = {{XStroke, "Max Stroke Length"}, {LengthFactor, "Length"},
                                                         {PulseFactor, "Pulses"},        {HSPD, "High Speed"},
                                                         {LSPD, "Low Speed"},            {ACC, "Acc"}};
    double values[6] = {};
    for (size_t i = 0; i < 6; ++i) {
        const auto v = parseDxfNumber(latin1Bytes(fields[i].first->text()));
        if (!v) {
            showMessage(this, QString::fromLatin1(fields[i].second) + QStringLiteral(" is not a number."));
            return false;
        }
        values[i] = *v;
    }
    // The single stroke box feeds both A and B. Length is values[1] and goes to D, while Pulses is
    // values[2] and goes to C, so the letters do not follow the box order.
    s.A = s.B = values[0];
    s.D = values[1];
    s.C = values[2];
    s.H = values[3];
    s.L = values[4];
    s.G = values[5];
    // The unit is stored as a number: 1 for mm, 2 for inch.
    s.E = SelMM->isChecked() ? 1 : 2;
    const bool saved = saveScreenSetup(file("screensetup.txt").toStdString(), s) &&
                       savePenFile(file(kPenUpFile).toStdString(), programBoxText(*PenUp)) &&
                       savePenFile(file(kPenDownFile).toStdString(), programBoxText(*PenDown));
    if (!saved) {
        showMessage(this, QStringLiteral("Cannot write the drawing set-up in ") + exeFolder_);
        return false;
    }
    return true;
}

void SetupDrawParameter::Cancel_Click() { reject(); }

}  // namespace kinovar
