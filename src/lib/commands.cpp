#include "lib/commands.h"

#include <iterator>

#include "abaninja/commands.h"
#include "swidoc/commands.h"
#include "update/commands.h"

namespace quillbay::lib {

shell::CommandList command_table(const download::DownloadSettings& download_settings) {
  shell::CommandList table;
  for (shell::CommandList list :
       {update::update_commands(), abaninja::abaninja_commands(), swidoc::swidoc_commands(),
        download::download_commands(download_settings)}) {
    table.insert(table.end(), std::make_move_iterator(list.begin()),
                 std::make_move_iterator(list.end()));
  }
  return table;
}

}  // namespace quillbay::lib
