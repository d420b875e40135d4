#pragma once

#include "engine/import/files/FilterFile.h"

// The file of an import filter (.qmf) or a connection (.qmz). Parameters that we don't know are kept.
//
//     <filter version="1">
//       <parameter id="50" modifier="3">S</parameter>
//       <secret id="62"/>                        The keychain has it.
//       <indentation tag="AB">6</indentation>
//       <template type="17">
//         <row tag="PY"><field id="41">Year</field>/<ignore/></row>
//       </template>
//     </filter>
//
// A field's name is there for the reader; its id decides. A row after a gap has an `index`.
namespace Engine {

// Throws ConversionError or BadVersion.
FilterFile::Contents ReadFilterXml(std::string_view xml);
std::string WriteFilterXml(const FilterFile::Contents& contents);

} // namespace Engine
