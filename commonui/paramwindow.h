#pragma once
// The frame of a parameter window, shared by the GUIs: one control per
// value of its sheet (text box, check box or pair of option buttons, list
// or label, named as the value), laid out in the groups a GUI gives, and
// the buttons "Open", "Save", "Down", "Upload", "Close". The work is the
// parameter engine's and the parameter file codec's; the window copies the
// sheet into its controls and back. It talks over its own link (FormLink)
// while the main screen's polling is paused.
#include <QDialog>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/engines/session/formlink.h"
#include "common/params/paramengine.h"
#include "common/params/parfile.h"

class QRadioButton;

namespace kinovar {

struct ParamGroup {
    QString title;
    int columns = 4;
    std::vector<QString> headings;  // a first row of column headings, if any
    // Controls in reading order; an entry "" leaves a cell empty.
    std::vector<std::string> controls;
};

struct ParamWindowData {
    QString caption;                      // "Setup Parameters"
    QString note;                         // under the groups
    std::vector<std::vector<ParamGroup>> rows;
    std::map<std::string, QString> captions;  // check box captions and label texts
    // Check values shown as a pair of option buttons rather than a box: the
    // key names the clear choice (placed in a group like any control, after
    // its pair), the value the check value whose own button is the set one.
    std::map<std::string, std::string> clearChoices;
    QString saveTitle, saveFilter, openTitle, openFilter;
    // The window sends through this routine rather than a link of its own
    // (a program whose windows share the main screen's link).
    SendFn send;
    // A "Store" button ("STORE" alone) between "Upload" and "Close", which
    // asks this question first when there is one (OK/Cancel).
    bool storeButton = false;
    QString storeQuestion;
    // With the link down the window applies no gate and reads nothing, and
    // Down and Store refuse; a failed exchange leaves the link as it is.
    bool sharedLink = false;
    // Exchanges go over the session's own link while polling goes on (no
    // port of the window's own); with that link down, Down, Upload and
    // Store refuse and nothing is sent.
    bool sessionLink = false;
    // The opening reads also while the link is down, so that the read's
    // firmware gates apply (the failure is told).
    bool readsWhileDown = false;
};

class ParamWindow : public QDialog, private ParamHost {
    Q_OBJECT
public:
    ParamWindow(DeviceSession& session, const ParamTable& table, const ParLayout& layout, ParamSheet sheet,
                ParamContext context, const SessionPolicies& linkPolicies, ParamWindowData data,
                QWidget* parent = nullptr);
    ~ParamWindow() override;

    FormLink& formLink() { return link_; }
    // Copies the controls into the sheet, and the sheet into the controls.
    void pullSheet();
    void pushSheet();

public slots:
    void OpenParameters_Click();
    void SaveParameters_Click();
    void DownloadSAP_Click();
    void UploadSAP_Click();
    void StoreFlash_Click();
    void Close_Click();

private:
    void tell(const std::string& text) override;
    bool ask(const std::string& text, const std::string& title) override;
    void linkLost() override;
    bool carries(const std::string& command) const override;
    std::string caption(const std::string& control) const override;
    void buildControls();
    void Form_Load();
    bool refusedWhileLinkDown();
    SendFn sendFn();

    DeviceSession& session_;
    const ParLayout& layout_;
    ParamSheet sheet_;
    ParamWindowData data_;
    FormLink link_;
    ParamEngine engine_;
    std::map<std::string, QWidget*> controls_;
    // The clear choice of each option pair, by its check value's name.
    std::map<std::string, QRadioButton*> clearButtons_;
};

}  // namespace kinovar
