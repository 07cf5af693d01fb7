// catcheck/catalogue_check.h: the walk through katalog.txt's menus as catbrowse takes it: the
// lists it reaches, their items, the lists it never reaches, and the topic file and section
// each leaf opens.
#pragma once

#include "catcheck/catalogue_read.h"
#include "catcheck/context.h"

namespace catcheck {

// Walks the lists read; every leaf's topic is named in the context for the topic checks.
void CheckCatalogue(Context& context, const CatalogueLists& read);

}  // namespace catcheck
