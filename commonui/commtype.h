#pragma once
// The start-up window: the choice of the link (USB or RS-485), the serial
// settings kept in commsetup.ini, and the port search. Its titles and the
// launcher it opens come from the GUI's PanelApp.
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

#include "commonui/panelapp.h"

namespace kinovar {

class CommType : public QWidget {
    Q_OBJECT
public:
    explicit CommType(PanelApp& app, QWidget* parent = nullptr);

    // Writes commsetup.ini from the three lists.
    void SaveCommSetup();

public slots:
    void Command1_Click();       // "USB"
    void Command25_Click();      // "RS-485"
    void SearchQDL_Click();      // "Search"
    void SearchAllQDL_Click();   // "Search All"
    void Close_Click();          // "Exit"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readCommSetupFile();
    void runSearch(bool all);

    PanelApp& app_;
    QComboBox* combo_ = nullptr;
    QComboBox* baudCom_ = nullptr;
    QComboBox* deviceIdCombo_ = nullptr;
    bool placed_ = false;
};

}  // namespace kinovar
