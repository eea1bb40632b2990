# Copies each file of the runnable tree into the bin folder unless it is already there; the
# factory copies in FactoryDefault follow their sources on every build.
foreach(pair "factory_Orvex.ini;FactoryDefault/Orvex.ini" "factory_Detcore.ini;FactoryDefault/Detcore.ini"
             "Detcore.ini;Detcore.ini" "Simulated.wc;Simulated.wc" "factory_Auxdev.ini;FactoryDefault/Auxdev.ini" "Auxdev.ini;Auxdev.ini")
  list(GET pair 0 source)
  list(GET pair 1 target)
  if(target MATCHES "^FactoryDefault/")
    get_filename_component(folder ${BIN_DIR}/${target} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE ${SOURCE_DIR}/${source} ${BIN_DIR}/${target} ONLY_IF_DIFFERENT)
  elseif(NOT EXISTS ${BIN_DIR}/${target})
    get_filename_component(folder ${BIN_DIR}/${target} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE ${SOURCE_DIR}/${source} ${BIN_DIR}/${target})
  endif()
endforeach()
file(MAKE_DIRECTORY ${BIN_DIR}/Setting)
