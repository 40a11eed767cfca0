#pragma once
// The values of a parameter window, without widgets: every control by its
// name (array members as "dir(0)") with its text, check state, list entries
// and whether it is enabled. The read, the Down sequence and the parameter
// files work on a sheet; the window copies it into its controls and back.
#include <map>
#include <string>
#include <vector>

namespace kinovar {

struct ParamField {
    enum class Kind { Text, Check, Choice, Label };
    Kind kind = Kind::Text;
    std::string text;                // Text: the box's text; Choice: the entry shown
    int state = 0;                   // Check: 0 clear, 1 set, 2 greyed
    std::vector<std::string> items;  // Choice: the entries offered
    bool enabled = true;
};

class ParamSheet {
public:
    void addText(const std::string& name, const std::string& initial = "0");
    void addCheck(const std::string& name);
    void addChoice(const std::string& name, std::vector<std::string> items = {});
    void addLabel(const std::string& name);

    bool has(const std::string& name) const { return fields_.count(name) != 0; }
    // The field of that name; throws std::out_of_range for a name the
    // sheet does not hold (a fault of a layout table).
    const ParamField& field(const std::string& name) const { return fields_.at(name); }
    ParamField& field(const std::string& name) { return fields_.at(name); }
    const std::map<std::string, ParamField>& fields() const { return fields_; }

    const std::string& text(const std::string& name) const { return field(name).text; }
    void setText(const std::string& name, const std::string& text) { field(name).text = text; }
    int state(const std::string& name) const { return field(name).state; }
    bool checked(const std::string& name) const { return field(name).state == 1; }
    void setState(const std::string& name, int state) { field(name).state = state; }
    void setChecked(const std::string& name, bool on) { field(name).state = on ? 1 : 0; }
    bool enabled(const std::string& name) const { return field(name).enabled; }
    void setEnabled(const std::string& name, bool on) { field(name).enabled = on; }
    void setItems(const std::string& name, std::vector<std::string> items);
    // True when the list offers that entry.
    bool offers(const std::string& name, const std::string& entry) const;
    // Shows that entry of a list; false (nothing changes) when it has none.
    bool select(const std::string& name, const std::string& entry);

    // True once the values came from the device or a parameter file whole.
    bool loaded = false;

private:
    std::map<std::string, ParamField> fields_;
};

}  // namespace kinovar
