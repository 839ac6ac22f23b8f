#pragma once
// The save tree as JSON text: one compact UTF-8 object, every record's members in declaration
// order, enums as their integers, masked values as {"offset", "value"}, dictionaries as
// {"keyData", "valueData"}. An absent nested record is written with its default values, so the
// reader always builds every nested record.
//
// Reading starts from each record's defaults and fills the members present; members it does not
// know are ignored. A member of the wrong type, a number outside its field, or a value outside
// its enumeration makes the whole text unreadable: the error names the member, e.g.
// "VehiclesData[1].Access: 9 is not a VehicleAccess".

#include <memory>
#include <string>
#include <string_view>

#include "core/save/save_records.h"

// Compact JSON text of the whole tree.
std::string SaveToJsonText(const DataContainer& container);

// A new container filled from the text; null with `error` set when the text is not JSON or does
// not fit the records.
std::unique_ptr<DataContainer> SaveFromJsonText(std::string_view text, std::string& error);
