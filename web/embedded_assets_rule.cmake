# The rule that compiles the page's files (web/assets) into a C++ source, for
# the server and for the fuzz target of its actions alike. Sets OUTPUT_VAR to
# the generated source, under the build directory.
function(tavrin_embed_web_assets root output_var)
  set(asset_dir ${root}/web/assets)
  file(GLOB assets RELATIVE ${asset_dir} CONFIGURE_DEPENDS ${asset_dir}/*)
  list(SORT assets)
  list(TRANSFORM assets PREPEND ${asset_dir}/ OUTPUT_VARIABLE asset_paths)
  string(REPLACE ";" "," asset_names "${assets}")
  set(output ${CMAKE_BINARY_DIR}/web/embedded_assets.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DASSET_DIR=${asset_dir}
            -DASSETS=${asset_names} -P ${root}/web/embed_assets.cmake
    DEPENDS ${asset_paths} ${root}/web/embed_assets.cmake
    COMMENT "Embedding the page's files"
    VERBATIM)
  set(${output_var} ${output} PARENT_SCOPE)
endfunction()
