# The include folders of the layers above the engine. host/, cli/ and web/
# see the engine only through its face: each folder below holds links to
# what a layer may include and nothing else, so that an include of the
# search, the table or the evaluation from one of them does not compile.
# tests/test_layers.cpp checks the same rule on the sources themselves.
#
#   <folder>/face  engine/tavrin.h, engine/builtin.h and the board's records
#   <folder>/host  host/
#   <folder>/web   web/
#   <folder>/cli   cli/
#
# A layer's targets take the face and the folders of the layers below it:
# host the face; web the face and host; cli all four.
set(TAVRIN_FACE_HEADERS
  engine/tavrin.h
  engine/builtin.h
  board/board.h
  board/square_numbers.h
  board/legal_moves.h)

# tavrin_make_layer_folders(SOURCE_DIR FOLDER): makes the folders under FOLDER
# and sets TAVRIN_LAYER_FACE, _HOST, _WEB and _CLI to their paths.
function(tavrin_make_layer_folders source_dir folder)
  file(REMOVE_RECURSE ${folder})
  foreach(header IN LISTS TAVRIN_FACE_HEADERS)
    get_filename_component(subfolder ${folder}/face/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${subfolder})
    file(CREATE_LINK ${source_dir}/src/${header} ${folder}/face/${header} SYMBOLIC)
  endforeach()
  foreach(layer host web cli)
    file(MAKE_DIRECTORY ${folder}/${layer})
    file(CREATE_LINK ${source_dir}/${layer} ${folder}/${layer}/${layer} SYMBOLIC)
    string(TOUPPER ${layer} name)
    set(TAVRIN_LAYER_${name} ${folder}/${layer} PARENT_SCOPE)
  endforeach()
  set(TAVRIN_LAYER_FACE ${folder}/face PARENT_SCOPE)
endfunction()
