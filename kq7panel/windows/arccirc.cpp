/*
 * Sends an arc or a full circle move from the values typed into a dialog. Each button handler has
 * a shared builder make the command text, then hands it to perform with a caption for the message
 * about an unsent command. The link is opened on construction and closed when the dialog finishes
 * or is destroyed.
 */
#include "kq7panel/windows/arccirc.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "common/engines/buffered/bufferedmoves.h"
#include "common/engines/session/notsent.h"
#include "common/util/latin1.h"
#include "commonui/messageservice.h"
#include "kq7panel/kq7params.h"

namespace kinovar {

ArcCirc::ArcCirc(DeviceSession& session, QWidget* parent)
    : ArcCircFrame({QStringLiteral("Target Angle"), false, QStringLiteral("*90 Degree = 90,000")}, parent),
      link_(session, kq7FormLinkPolicies())
{
    connect(Command1, &QPushButton::clicked, this, &ArcCirc::Command1_Click);
    connect(RunSAP, &QPushButton::clicked, this, &ArcCirc::RunSAP_Click);

    // Load.
    link_.open();
}

// Covers a dialog destroyed without done(). After done() this is a second close, so close() has to
// accept being repeated.
ArcCirc::~ArcCirc() { link_.close(); }

void ArcCirc::done(int result)
{
    link_.close();
    QDialog::done(result);
}

void ArcCirc::perform(const std::optional<std::string>& command, const QString& caption)
{
    // No command means the builder rejected the input; nothing is sent.
    if (!command) {
        showMessage(this, QStringLiteral("The centre and the angle must be whole numbers."));
        return;
    }
    std::string reply;
    const int status = link_.send(*command, reply);
    // Tested ahead of the general failure check, which returns without a message.
    if (status == kSendNotSent) {
        showMessage(this, latin1Text(notSentText(latin1Bytes(caption), *command)));
        return;
    }
    if (status < 0)
        return;  // the send routine has told
    // Any answer but "OK" is shown as received, even an empty one.
    if (reply != "OK")
        showMessage(this, latin1Text(reply));
}

void ArcCirc::Command1_Click()
{
    // A command too long for the link names the longer of its two rows.
    const bool angleLonger = arcd->text().size() > CenterX->text().size() + CenterY->text().size();
    perform(arcCommand(ArcDir->currentText() == QLatin1String("CW"), latin1Bytes(CenterX->text()),
                       latin1Bytes(CenterY->text()), latin1Bytes(arcd->text())),
            angleLonger ? QStringLiteral("Target Angle") : QStringLiteral("Arc Center (X,Y)"));
}

void ArcCirc::RunSAP_Click()
{
    // Any direction text other than "CW" passes false.
    perform(circleCommand(CirDir->currentText() == QLatin1String("CW"), latin1Bytes(CircX->text()),
                          latin1Bytes(CircY->text())),
            QStringLiteral("Circle Center (X,Y)"));
}

}  // namespace kinovar
