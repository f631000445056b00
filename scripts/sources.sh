# The folders that hold Tavrion's C++ sources and headers, subfolders included: the one list
# that check-format.sh and tidy.sh (for its file and header filters) work from. A folder that
# holds no source yet is simply empty.
#
#   source scripts/sources.sh
#   tavrion_sources             # the sources and headers git knows there, one per line
#   tavrion_folder_pattern      # (shell|logic|...): the folders as a regular expression
tavrion_source_folders=(shell logic resolution tests bench fuzz examples)

tavrion_sources() {
  local folder patterns=()
  for folder in "${tavrion_source_folders[@]}"; do
    patterns+=("$folder/*.cpp" "$folder/*.h")  # * in a pathspec crosses "/" too
  done
  git ls-files -- "${patterns[@]}"
}

tavrion_folder_pattern() {
  local IFS='|'
  echo "(${tavrion_source_folders[*]})"
}
