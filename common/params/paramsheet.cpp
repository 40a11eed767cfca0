/*
 * Keeps the window's controls as fields under their names. The add calls come first, because a
 * later lookup of a name that was not added throws.
 */
#include "common/params/paramsheet.h"

#include <algorithm>

namespace kinovar {

// Adding a name again replaces its whole field, check state and enabled flag included.
void ParamSheet::addText(const std::string& name, const std::string& initial)
{
    ParamField f;
    f.kind = ParamField::Kind::Text;
    f.text = initial;
    fields_[name] = f;
}

void ParamSheet::addCheck(const std::string& name)
{
    ParamField f;
    f.kind = ParamField::Kind::Check;
    fields_[name] = f;
}

void ParamSheet::addChoice(const std::string& name, std::vector<std::string> items)
{
    ParamField f;
    f.kind = ParamField::Kind::Choice;
    f.items = std::move(items);
    fields_[name] = f;
}

void ParamSheet::addLabel(const std::string& name)
{
    ParamField f;
    f.kind = ParamField::Kind::Label;
    fields_[name] = f;
}

// The entry shown stays as it was, even when the new list no longer holds it.
void ParamSheet::setItems(const std::string& name, std::vector<std::string> items)
{
    field(name).items = std::move(items);
}

bool ParamSheet::offers(const std::string& name, const std::string& entry) const
{
    const auto& items = field(name).items;
    return std::find(items.begin(), items.end(), entry) != items.end();
}

// The comparison is exact, so case and blanks count.
bool ParamSheet::select(const std::string& name, const std::string& entry)
{
    if (!offers(name, entry))
        return false;
    field(name).text = entry;
    return true;
}

}  // namespace kinovar
