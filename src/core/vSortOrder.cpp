/*
 * Registers the names of the sort orders with the enum map, each spelled like its enumerator.
 */
#include "core/vSortOrder.h"

template <>
void ZUN::RegisterEnum(ZUN::vEnumMap<vSortOrder::Type>& names) {
  AddEnumNames(names, {{"FrontToBack", vSortOrder::FrontToBack},
                       {"BackToFront", vSortOrder::BackToFront},
                       {"StateSort", vSortOrder::StateSort},
                       {"None", vSortOrder::None}});
}
